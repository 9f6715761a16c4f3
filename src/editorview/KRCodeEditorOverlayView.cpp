/*
 * Shows a short message in any widget through one shared overlay that hides itself after interval_
 * milliseconds. The static displayTemporaryOverlayInView overloads set the text, which resizes the
 * overlay to fit, work out a position inside the view, then move the overlay into that view, show
 * it and restart the single-shot timer. Each call replaces the message on screen and starts its
 * time afresh.
 */
#include "editorview/KRCodeEditorOverlayView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kr {

KRCodeEditorOverlayView::KRCodeEditorOverlayView() {
    // Presses fall through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    font_.setBold(true);
    font_.setPixelSize(16);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { hideAnimated(true); });
}

KRCodeEditorOverlayView* KRCodeEditorOverlayView::sharedTemporaryOverlay() {
    // Owned by the widget it is shown in; made again when that went.
    static QPointer<KRCodeEditorOverlayView> shared;
    // QPointer turns null once the overlay is deleted with its parent, so the next call makes a
    // fresh one.
    if (!shared) shared = new KRCodeEditorOverlayView();
    return shared;
}

void KRCodeEditorOverlayView::setText(const QString& text) {
    text_ = text;
    resize(suggestedSize());
    update();
}

QSize KRCodeEditorOverlayView::suggestedSize() const {
    const QFontMetrics metrics(font_);
    // 8 pixels of padding on each side of the text.
    return QSize(metrics.horizontalAdvance(text_) + 16, metrics.height() + 16);
}

void KRCodeEditorOverlayView::displayTemporarilyInView(QWidget* view) {
    // Reparenting only when the view changes; setParent hides the widget, hence show() after it.
    if (parentWidget() != view) setParent(view);
    show();
    raise();
    // start() restarts a running timer, so the message stays the full interval after the latest
    // call.
    timer_.start(interval_);
}

void KRCodeEditorOverlayView::displayTemporaryOverlayInView(QWidget* view, const QString& text,
                                                            std::optional<QPointF> centre) {
    KRCodeEditorOverlayView* overlay = sharedTemporaryOverlay();
    overlay->setText(text);
    const QSize size = overlay->size();
    const QPointF middle = centre ? *centre : QPointF(view->width() / 2.0, view->height() / 2.0);
    int x = static_cast<int>(middle.x()) - size.width() / 2;
    int y = static_cast<int>(middle.y()) - size.height() / 2;
    // At least 10 points from every edge.
    x = std::clamp(x, 10, std::max(10, view->width() - size.width() - 10));
    y = std::clamp(y, 10, std::max(10, view->height() - size.height() - 10));
    overlay->move(x, y);
    overlay->displayTemporarilyInView(view);
}

void KRCodeEditorOverlayView::displayTemporaryOverlayInView(QWidget* view, const QString& text,
                                                            Alignment alignment) {
    KRCodeEditorOverlayView* overlay = sharedTemporaryOverlay();
    overlay->setText(text);
    // Top puts the overlay's top edge 30 below the view's top, bottom puts its bottom edge 10
    // above the view's bottom; centre uses the middle.
    const double y = alignment == Alignment::top      ? 30 + overlay->height() / 2.0
                     : alignment == Alignment::bottom ? view->height() - 10 - overlay->height() / 2.0
                                                      : view->height() / 2.0;
    displayTemporaryOverlayInView(view, text, QPointF(view->width() / 2.0, y));
}

// Hides at once whatever the argument, and stops the timer so it cannot fire later.
void KRCodeEditorOverlayView::hideAnimated(bool) {
    timer_.stop();
    hide();
}

void KRCodeEditorOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(background, QColor(0, 0, 0, 170));
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

} // namespace kr
