/*
 * Hosts the scaled content view as a QAbstractScrollArea's viewport. The area's hidden scroll bars
 * keep the scroll position, and two scroll indicators show it. Each change of scale, size or
 * scroll runs through updateScrollBars, which sets the bars' ranges from the content's view size,
 * places the indicators, and hands the content its offset and a new tiling. Wheel and pinch zoom
 * keep a content point under a widget point: they rescale, then scroll by how far that point moved
 * on screen.
 */
#include "editorview/KRCodeEditorView.h"

#include "editorview/KRCodeEditorContentView.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorNavigationWheel.h"
#include "editorview/KRCodeEditorOverlayView.h"
#include "editorview/KRCodeEditorScrollIndicator.h"
#include "foundation/KRLocalizedStrings.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace kr {

namespace {

QString localized(std::string_view key) {
    return QString::fromStdString(KRLocalizedString(key));
}

} // namespace

KRCodeEditorView::KRCodeEditorView(std::shared_ptr<KRSyntaxTheme> theme, bool tablet, QWidget* parent)
    : QAbstractScrollArea(parent) {
    content_ = new KRCodeEditorContentView(std::move(theme), tablet);
    setViewport(content_);
    // A scroll area makes itself its viewport's focus proxy and keeps the keys; the editor takes them.
    content_->setFocusProxy(nullptr);
    setFocusProxy(content_);
    content_->setScrollContainer(this);
    setFrameShape(QFrame::NoFrame);
    // The scroll bars only keep the position; the indicators show it, over the text as a phone shows it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    const auto background = [this] { return content_->backgroundColor(); };
    verticalIndicator_ =
        new KRCodeEditorScrollIndicator(Qt::Vertical, *verticalScrollBar(), background, this);
    horizontalIndicator_ =
        new KRCodeEditorScrollIndicator(Qt::Horizontal, *horizontalScrollBar(), background, this);
    // Only the tablet layout builds a navigation wheel; each use below checks wheel_ first.
    if (tablet) wheel_ = new KRCodeEditorNavigationWheel(*content_, this);
}

KRCodeEditorView::~KRCodeEditorView() = default;

bool KRCodeEditorView::viewportEvent(QEvent* event) {
    // The editor view handles its own events; wheels it does not take come here.
    if (event->type() == QEvent::Resize) {
        const int width = content_->width();
        // Only a change of width is passed on, in content coordinates: a 600-pixel viewport at
        // scale 1.5 reports 400.
        if (width != lastWidth_) {
            lastWidth_ = width;
            content_->scrollViewFrameWidthChanged(static_cast<float>(width) / content_->scale());
        }
        updateScrollBars();
        placeIndicators();
        if (wheel_ && wheel_->isVisible()) wheel_->place();
    }
    // Wheels scroll and zoom here; the editor view takes every other event itself.
    if (event->type() == QEvent::Wheel) return QAbstractScrollArea::viewportEvent(event);
    return false;
}

void KRCodeEditorView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void KRCodeEditorView::editorSizeChanged() {
    adjustScaleTo(content_->scale());
}

void KRCodeEditorView::adjustScaleTo(float scale) {
    // The scale is clamped before the content takes it. The view size is then read back, so the
    // scroll ranges match the new scale.
    scale = std::clamp(scale, kMinimumScale, kMaximumScale);
    content_->applyScale(scale);
    content_->setViewSize(content_->canvasSizeInViewSpace());
    updateScrollBars();
}

float KRCodeEditorView::fullScreenScale() const {
    const QSize canvas = content_->canvasSizeInViewSpace();
    const double canvasWidth = canvas.width() / content_->scale();
    // The canvas width in content coordinates is its view-space width over the scale. Example:
    // 1200 at scale 2 is 600, so an 800-pixel viewport fits at 1.33. A zero-width canvas answers
    // 1.
    return canvasWidth > 0 ? static_cast<float>(viewport()->width() / canvasWidth) : 1.0f;
}

// Snaps to 1 or to the fit scale within 10%, taking the smaller when both are near. Example: fit
// 1.05 and x 0.98 give 1. A non-positive x answers fit.
float KRCodeEditorView::snapZoomScale(float x) const {
    const float fit = fullScreenScale();
    if (x <= 0) return fit;
    const bool nearOne = std::abs(x - 1) < 0.1f;
    const bool nearFit = fit > 0 && std::abs(x - fit) / fit < 0.1f;
    if (nearOne && nearFit) return std::min(1.0f, fit);
    if (nearOne) return 1;
    if (nearFit) return fit;
    return x;
}

void KRCodeEditorView::updateScrollBars() {
    const QSize view = content_->viewSize();
    const QSize port = viewport()->size();
    // The range ends at zero when the view is no larger than the viewport, so that axis can't
    // scroll and its indicator isn't needed. The page step is the viewport's extent, which sets
    // the indicator's bar length.
    horizontalScrollBar()->setRange(0, std::max(0, view.width() - port.width()));
    horizontalScrollBar()->setPageStep(port.width());
    verticalScrollBar()->setRange(0, std::max(0, view.height() - port.height()));
    verticalScrollBar()->setPageStep(port.height());
    // Placement follows the new ranges, because whether both indicators are needed decides the
    // corner.
    placeIndicators();
    updateContentOffset();
}

void KRCodeEditorView::placeIndicators() {
    const bool both = verticalIndicator_->isNeeded() && horizontalIndicator_->isNeeded();
    verticalIndicator_->place(viewport()->geometry(), both);
    horizontalIndicator_->place(viewport()->geometry(), both);
}

void KRCodeEditorView::updateContentOffset() {
    const QSize view = content_->viewSize();
    const int width = viewport()->width();
    // A view narrower than the container is centred.
    const int x = view.width() < width ? -((width - view.width()) / 2) : horizontalScrollBar()->value();
    // Example: viewport 800 and view 600 give x = −100, so the view's left edge sits 100 pixels
    // in.
    content_->setContentOffset(QPoint(x, verticalScrollBar()->value()));
    content_->tileVisibleRect();
}

void KRCodeEditorView::scrollContentsBy(int, int) {
    // While zooming_, scroll bar moves leave the content offset alone; endZooming sets it through
    // scrollBy.
    if (!zooming_) updateContentOffset();
}

QPoint KRCodeEditorView::scrollPosition() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void KRCodeEditorView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // angleDelta counts 120 per usual wheel notch, so smaller deltas make zero steps and are
        // accepted without zooming. Each step multiplies the scale by 1.1: two notches from 1.0
        // give 1.21.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0) {
            const float scale = content_->scale() * std::pow(1.1f, static_cast<float>(steps));
            const float snapped = std::clamp(scale, kMinimumScale, kMaximumScale);
            // Keep the point under the pointer where it is.
            const QPointF anchor = content_->contentPointForWidgetPoint(event->position());
            adjustScaleTo(snapped);
            const QPointF moved = content_->widgetPointForContentPoint(anchor);
            scrollBy(moved - event->position());
            showZoomPercentage(content_->scale(), event->position());
        }
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void KRCodeEditorView::showZoomPercentage(float scale, QPointF centre) {
    const float fit = fullScreenScale();
    // The fit label shows only when the scale equals the fit scale exactly and isn't 1. Otherwise
    // a rounded percentage shows, e.g. 1.214 shows "121%".
    const QString text = (scale == fit && scale != 1)
                             ? localized("editor.zoom.fit")
                             : QString::asprintf("%d%%", static_cast<int>(std::lround(scale * 100)));
    KRCodeEditorOverlayView::displayTemporaryOverlayInView(this, text, centre);
}

void KRCodeEditorView::pinchTo(float factor, QPointF centre) {
    // The first call of a gesture records the start scale and centre. Later calls reuse that
    // centre, so the preview stretches about one fixed point.
    if (!zooming_) {
        zooming_ = true;
        pinchStartScale_ = content_->scale();
        pinchCentre_ = centre;
    }
    pinchScale_ = std::clamp(pinchStartScale_ * factor, kMinimumScale, kMaximumScale);
    // Only the preview stretch changes here, relative to the start scale; the real scale is
    // applied in endZooming. The overlay shows the scale the pinch would snap to.
    content_->setPreviewScale(pinchScale_ / pinchStartScale_, pinchCentre_);
    showZoomPercentage(snapZoomScale(pinchScale_), centre);
}

void KRCodeEditorView::zoomBy(float factor, QPointF centre) {
    // A first call sets up the gesture with factor 1; each call then multiplies the current pinch
    // ratio by factor, so repeated calls compound.
    if (!zooming_) pinchTo(1, centre);
    pinchTo(pinchScale_ / pinchStartScale_ * factor, centre);
}

void KRCodeEditorView::endZooming() {
    if (!zooming_) return;
    zooming_ = false;
    const float scale = snapZoomScale(pinchScale_);
    // The content point under the gesture centre is taken before the scale changes, and scrolled
    // back under the centre afterwards.
    const QPointF anchor = content_->contentPointForWidgetPoint(pinchCentre_);
    content_->setPreviewScale(1, QPointF());
    // Zooming in: draw the sharper picture at once rather than show empty tiles.
    if (scale > pinchStartScale_) content_->setDrawSynchronously(true);
    adjustScaleTo(scale);
    scrollBy(content_->widgetPointForContentPoint(anchor) - pinchCentre_);
    content_->setDrawSynchronously(false);
}

void KRCodeEditorView::scrollBy(QPointF delta) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                    static_cast<int>(std::lround(delta.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(std::lround(delta.y())));
    updateContentOffset();
}

void KRCodeEditorView::scrollRectToVisible(const QRectF& rect, bool) {
    const QRectF visible(scrollPosition(), viewport()->size());
    if (visible.contains(rect)) return;
    // The target is cut to the viewport's size from its top-left, so a taller rectangle scrolls to
    // show its top.
    QRectF r(rect.topLeft(), rect.size().boundedTo(viewport()->size()));
    double dx = 0, dy = 0;
    if (r.bottom() > visible.bottom())
        dy = r.bottom() - visible.bottom();
    else if (r.top() < visible.top())
        dy = r.top() - visible.top();
    if (r.right() > visible.right())
        dx = r.right() - visible.right();
    else if (r.left() < visible.left())
        dx = r.left() - visible.left();
    scrollBy(QPointF(std::ceil(dx), std::floor(dy)));
}

void KRCodeEditorView::autoscrollForWidgetPoint(QPointF point) {
    // Outside the viewport, the view scrolls by the distance outside, at most 40 per call. A point
    // 15 above scrolls up 15, and one 100 below scrolls down 40. Only the vertical axis scrolls.
    const int height = viewport()->height();
    if (point.y() < 0)
        scrollBy(QPointF(0, std::max(-40.0, point.y())));
    else if (point.y() > height)
        scrollBy(QPointF(0, std::min(40.0, point.y() - height)));
}

void KRCodeEditorView::toggleTopOrBottom() {
    // Anywhere but the top jumps to the top; only at the top does it jump to the bottom.
    if (verticalScrollBar()->value() != 0) {
        verticalScrollBar()->setValue(0);
        KRCodeEditorOverlayView::displayTemporaryOverlayInView(this, localized("editor.top"),
                                                               KRCodeEditorOverlayView::Alignment::top);
    } else {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        KRCodeEditorOverlayView::displayTemporaryOverlayInView(this, localized("editor.bottom"),
                                                               KRCodeEditorOverlayView::Alignment::bottom);
    }
    updateContentOffset();
}

void KRCodeEditorView::toggleNavigationWheel() {
    // Without a wheel this does nothing.
    if (!wheel_) return;
    if (wheel_->isVisible())
        wheel_->hideWheel();
    else
        wheel_->showWheel();
}

} // namespace kr
