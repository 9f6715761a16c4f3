/*
 * A magnifier drawn over the content view while the user touches it: a 120×120 round loupe or a
 * 140×44 rounded bar, or hidden. showAt stores the touch point, sizes and shows the widget, and
 * places it above the finger. paintEvent asks the content view to draw its own content, magnified,
 * with the touch point at the centre, clipped to the shape, then outlines it. Mouse events pass
 * through to the view beneath.
 */
#include "editorview/KRCodeEditorLoupe.h"

#include "editorview/KRCodeEditorContentView.h"

#include "editing/KRCodeEditorContentModel.h"

#include <QPainter>
#include <QPainterPath>

namespace kr {

namespace {

QSize sizeFor(KRCodeEditorLoupe::Mode mode) {
    return mode == KRCodeEditorLoupe::Mode::loupe ? QSize(120, 120) : QSize(140, 44);
}

} // namespace

KRCodeEditorLoupe::KRCodeEditorLoupe(KRCodeEditorContentView* subject) : QWidget(subject), subject_(subject) {
    // Touches under the loupe still reach the content view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void KRCodeEditorLoupe::setMode(Mode mode) {
    mode_ = mode;
    if (mode == Mode::hidden) {
        hide();
        return;
    }
    resize(sizeFor(mode));
    show();
    raise();
    update();
}

void KRCodeEditorLoupe::showAt(Mode mode, QPointF touchPoint) {
    touchPoint_ = touchPoint;
    setMode(mode);
    const QSize size = sizeFor(mode);
    // Above the finger, never far above the view's top.
    const int gap = mode == Mode::loupe ? 20 : 30;
    // Centred on the finger, e.g. a loupe at (200, 300) sits at (140, 160), but never more than 50
    // pixels (loupe) or 8 (bar) above the top.
    int x = static_cast<int>(touchPoint.x()) - size.width() / 2;
    int y = static_cast<int>(touchPoint.y()) - size.height() - gap;
    y = std::max(y, mode == Mode::loupe ? -50 : -8);
    move(x, y);
    update();
}

void KRCodeEditorLoupe::paintEvent(QPaintEvent*) {
    if (mode_ == Mode::hidden) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bounds = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath shape;
    if (mode_ == Mode::loupe)
        shape.addEllipse(bounds);
    else
        shape.addRoundedRect(bounds, 10, 10);

    painter.save();
    painter.setClipPath(shape);
    // The subject's content around the touch point, magnified, the touch point at the centre.
    const QPointF content = subject_->contentPointForWidgetPoint(touchPoint_);
    // The loupe's own scale times the view's, so it magnifies what is already on screen.
    const double magnify = scale_ * subject_->scale();
    painter.translate(bounds.center());
    painter.scale(magnify, magnify);
    painter.translate(-content);
    // The part of the content that fills the bounds once magnified, so the subject draws no more
    // than is seen.
    const QRectF clip(content - QPointF(bounds.width(), bounds.height()) / (2 * magnify),
                      QSizeF(bounds.width(), bounds.height()) / magnify);
    painter.setClipRect(clip, Qt::IntersectClip);
    subject_->drawWithClipRect(painter, clip, true, nullptr, nullptr);
    painter.restore();

    painter.setPen(QPen(QColor(0, 0, 0, 90), 3));
    painter.drawPath(shape);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    painter.drawPath(shape);
}

} // namespace kr
