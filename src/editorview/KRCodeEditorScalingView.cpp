/*
 * Draws a large scaled picture as a grid of cached image tiles behind a scrolled window, rendering
 * tiles on a thread pool unless drawSynchronously_ is set. setContentOffset calls tileVisibleRect,
 * which assigns tiles to the cells in view; drawTile queues a PendingTile and starts a pool task,
 * drawPendingTile renders the oldest queued job through renderTile and drawScaledContent, and
 * tileDidDraw takes the picture back on the main thread, matched by the tile's current operation.
 * runningMutex_ guards the queue, the count of pool tasks, the spare images and each operation's
 * started, finished and image fields; runningChanged_ wakes whoever waits on them. paintEvent
 * copies tile images shifted by the content offset.
 */
#include "editorview/KRCodeEditorScalingView.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace kr {

KRCodeEditorScalingView::KRCodeEditorScalingView(QWidget* parent) : QWidget(parent) {
    // paintEvent fills every pixel itself, starting with paintBackground, so Qt need not clear the
    // widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // At least two drawing threads, even where Qt reports fewer.
    pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

KRCodeEditorScalingView::~KRCodeEditorScalingView() {
    // Blocks until no pool task is running, so none can touch the view after its members are
    // destroyed.
    cancelBackgroundDrawing();
}

void KRCodeEditorScalingView::setScale(float scale) {
    if (scale == scale_) return;
    scale_ = scale;
    // scaleChanged_ is true only inside this call, so setNeedsDisplay drops every tile's old-scale
    // picture before redrawing.
    scaleChanged_ = true;
    setNeedsDisplay();
    scaleChanged_ = false;
}

void KRCodeEditorScalingView::setViewSize(QSize size) {
    if (size == viewSize_) return;
    // Tiles follow the new size only on the next tileVisibleRect.
    viewSize_ = size;
}

void KRCodeEditorScalingView::setContentOffset(QPoint offset) {
    if (offset == contentOffset_) return;
    contentOffset_ = offset;
    tileVisibleRect();
    update();
    emit contentOffsetDidChange();
}

QRect KRCodeEditorScalingView::visibleViewRect() const {
    // The widget's own size at the content offset, cut to the view's bounds.
    return QRect(contentOffset_, size()).intersected(QRect(QPoint(0, 0), viewSize_));
}

QRectF KRCodeEditorScalingView::convertRectToViewSpace(const QRectF& rect) const {
    return QRectF(rect.topLeft() * scale_, rect.size() * scale_);
}

QRectF KRCodeEditorScalingView::convertRectFromViewSpace(const QRectF& rect) const {
    return QRectF(rect.topLeft() / scale_, rect.size() / scale_);
}

QPointF KRCodeEditorScalingView::contentPointForWidgetPoint(QPointF point) const {
    // Example: scale 2, offset (100, 0) and widget point (50, 10) give the content point (75, 5).
    return (point + QPointF(contentOffset_)) / scale_;
}

QPointF KRCodeEditorScalingView::widgetPointForContentPoint(QPointF point) const {
    return point * scale_ - QPointF(contentOffset_);
}

void KRCodeEditorScalingView::tileVisibleRect() {
    const QRect bounds(QPoint(0, 0), viewSize_);
    if (bounds.width() <= 0 || bounds.height() <= 0) return;
    const QRect visible = visibleViewRect();
    if (visible.width() <= 0 || visible.height() <= 0) return;

    const int tw = tileSize_.width(), th = tileSize_.height();
    // Cells are aligned to multiples of the tile size; the visible rect never starts below 0, so
    // the division rounds down. Example: tiles 256 wide and a visible span 300 to 999 give x0 =
    // 256 and (1000 - 256 + 255) / 256 = 3 columns, covering 256 to 1023.
    const int x0 = tw * (visible.left() / tw);
    const int y0 = th * (visible.top() / th);
    const int columns = (visible.right() + 1 - x0 + tw - 1) / tw;
    const int rows = (visible.bottom() + 1 - y0 + th - 1) / th;

    std::vector<KRCodeEditorScalingViewTile*> unused;
    // Every tile starts as unused; a tile whose frame already matches a cell keeps it and leaves
    // the list.
    for (auto& tile : tiles_)
        unused.push_back(tile.get());
    std::vector<QRect> cells;
    // One more row than visible, so the strip below is ready before it scrolls in.
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRect cell = QRect(x0 + column * tw, y0 + row * th, tw, th).intersected(bounds);
            if (cell.isEmpty()) continue;
            auto same = std::find_if(unused.begin(), unused.end(), [&](KRCodeEditorScalingViewTile* tile) {
                return tile->frame() == cell;
            });
            if (same != unused.end()) {
                (*same)->setHidden(false);
                // A kept tile with no picture and no drawing under way, such as one cleared while
                // hidden, is drawn again.
                if ((*same)->image().isNull() && !(*same)->isDrawing()) drawTile(**same);
                unused.erase(same);
            } else {
                cells.push_back(cell);
            }
        }
    }
    for (const QRect& cell : cells) {
        KRCodeEditorScalingViewTile* tile;
        if (!unused.empty()) {
            tile = unused.back();
            unused.pop_back();
        } else {
            tiles_.push_back(std::make_unique<KRCodeEditorScalingViewTile>());
            tile = tiles_.back().get();
        }
        tile->setHidden(false);
        // The image goes to the spares only when the tile changes cell; the tile is redrawn either
        // way.
        if (tile->frame() != cell) recycleImage(tile->takeImage());
        tile->setFrame(cell);
        drawTile(*tile);
    }
    // At most one hidden spare tile stays.
    bool keptSpare = false;
    for (KRCodeEditorScalingViewTile* tile : unused) {
        tile->cancelDrawOperation();
        tile->setHidden(true);
        if (!keptSpare) {
            keptSpare = true;
            continue;
        }
        // A pool job for a destroyed tile keeps its operation alive through shared ownership and
        // finds no matching tile in tileDidDraw.
        std::erase_if(tiles_, [&](const auto& owned) { return owned.get() == tile; });
    }
    update();
}

void KRCodeEditorScalingView::setNeedsDisplay() {
    for (auto& tile : tiles_) {
        // After a scale change even visible tiles lose their picture, so none shows the old scale
        // while it is redrawn.
        if (scaleChanged_) {
            tile->cancelDrawOperation();
            tile->clearImage();
        }
        if (!tile->isHidden()) {
            drawTile(*tile);
        } else {
            tile->cancelDrawOperation();
            tile->clearImage();
        }
    }
    update();
}

void KRCodeEditorScalingView::setNeedsDisplayInRect(const QRectF& viewRect) {
    for (auto& tile : tiles_) {
        // viewRect is in view coordinates, the same space as tile frames.
        if (!QRectF(tile->frame()).intersects(viewRect)) continue;
        if (tile->isHidden()) {
            tile->clearImage();
            continue;
        }
        drawTile(*tile);
    }
    update();
}

void KRCodeEditorScalingView::recycleImage(QImage image) {
    // A picture someone else still holds (a screenshot) is left to them.
    if (image.isNull() || !image.isDetached()) return;
    constexpr size_t kSpares = 8;
    std::lock_guard lock(runningMutex_);
    // The spares hold one size at a time, at most eight; an image of another size empties them
    // first. The lock is needed because pool threads take spares in renderTile.
    if (!spareImages_.empty() && spareImages_.front().size() != image.size()) spareImages_.clear();
    if (spareImages_.size() < kSpares) spareImages_.push_back(std::move(image));
}

QImage KRCodeEditorScalingView::spareImage(QSize size) {
    std::lock_guard lock(runningMutex_);
    // A null image tells renderTile to allocate a new one.
    if (spareImages_.empty() || spareImages_.back().size() != size) return {};
    QImage image = std::move(spareImages_.back());
    spareImages_.pop_back();
    return image;
}

QImage KRCodeEditorScalingView::renderTile(const QRect& frame, qreal ratio,
                                           const std::atomic<bool>& cancelled) {
    if (cancelled) return {};
    // Device pixels, rounded up: a 256 by 256 frame at ratio 1.5 needs 384 by 384.
    const QSize size(static_cast<int>(std::ceil(frame.width() * ratio)),
                     static_cast<int>(std::ceil(frame.height() * ratio)));
    QImage image = spareImage(size);
    if (image.isNull()) image = QImage(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Shifting by the frame's corner and then scaling lets drawScaledContent draw in content
    // coordinates, clipped to the frame's content rectangle.
    painter.translate(-frame.topLeft());
    painter.scale(scale_, scale_);
    const QRectF clip = convertRectFromViewSpace(QRectF(frame));
    painter.setClipRect(clip);
    drawScaledContent(painter, clip, cancelled);
    painter.end();
    // A cancellation during drawing throws the picture away, so a stale tile is never shown.
    if (cancelled) return {};
    return image;
}

void KRCodeEditorScalingView::drawTile(KRCodeEditorScalingViewTile& tile) {
    if (tile.frame().isEmpty()) return;
    // A request not yet begun by a drawing thread is replaced, not drawn and thrown away.
    if (const std::shared_ptr<Operation>& running = tile.operation()) withdrawPendingTile(running.get());
    std::shared_ptr<Operation> operation = tile.beginOperation();
    const qreal ratio = devicePixelRatioF();
    if (drawSynchronously_) {
        // Renders at once on this thread and puts the picture in place; the image it replaces goes
        // to the spares.
        QImage image = renderTile(tile.frame(), ratio, operation->cancelled);
        tile.operationFinished();
        if (!image.isNull()) recycleImage(tile.setImage(std::move(image)));
        update();
        return;
    }
    {
        std::lock_guard lock(runningMutex_);
        // running_ rises before the task is started, so the destructor's wait covers a task not
        // yet begun.
        ++running_;
        pending_.push_back({std::move(operation), tile.frame(), ratio});
    }
    // A task takes whichever job is first in the queue, not necessarily this one; there is one
    // task per request, so a task whose job was withdrawn finds the queue empty and just ends.
    pool_.start([this] { drawPendingTile(); });
}

void KRCodeEditorScalingView::drawPendingTile() {
    PendingTile job;
    {
        std::lock_guard lock(runningMutex_);
        if (pending_.empty()) {
            // Its tile was drawn on the main thread or asked for again.
            --running_;
            runningChanged_.notify_all();
            return;
        }
        job = std::move(pending_.front());
        pending_.pop_front();
        // Marked started under the lock, so withdrawPendingTile can no longer remove it and
        // drawVisibleTilesNow waits for it instead.
        job.operation->started = true;
    }
    const std::shared_ptr<Operation>& operation = job.operation;
    // Rendering runs outside the lock.
    QImage image = renderTile(job.frame, job.ratio, operation->cancelled);
    const bool drawn = !image.isNull() && !operation->cancelled;
    {
        std::lock_guard lock(runningMutex_);
        // finished and the image are set under the lock and announced, waking drawVisibleTilesNow
        // if it waits on this operation.
        operation->finished = true;
        if (drawn) operation->image = image;
        runningChanged_.notify_all();
    }
    if (drawn) {
        // The view outlives every queued hand-over it cancels in its destructor: the context object
        // drops the call once the view is gone.
        QMetaObject::invokeMethod(
            this,
            [this, operation, image = std::move(image)]() mutable {
                tileDidDraw(operation.get(), std::move(image));
            },
            Qt::QueuedConnection);
    }
    std::lock_guard lock(runningMutex_);
    // The count drops only after the hand-over is queued, so the destructor cannot return while it
    // is being posted.
    --running_;
    runningChanged_.notify_all();
}

bool KRCodeEditorScalingView::withdrawPendingTile(const Operation* operation) {
    std::lock_guard lock(runningMutex_);
    // False once a thread has begun the job; true otherwise, also when the job is no longer
    // queued.
    if (operation->started) return false;
    std::erase_if(pending_, [&](const PendingTile& job) { return job.operation.get() == operation; });
    return true;
}

void KRCodeEditorScalingView::tileDidDraw(Operation* operation, QImage image) {
    // Runs on the main thread. A cancelled result, or one whose tile has since begun another
    // operation or been removed, is dropped.
    if (operation->cancelled) return;
    for (auto& tile : tiles_) {
        if (tile->isCurrent(operation)) {
            tile->operationFinished();
            recycleImage(tile->setImage(std::move(image)));
            // Repaints just the tile's area, in widget coordinates.
            update(QRect(tile->frame().topLeft() - contentOffset_, tile->frame().size()));
            return;
        }
    }
}

void KRCodeEditorScalingView::cancelBackgroundDrawing() {
    // Cancelling first lets queued jobs end quickly, as renderTile returns at once for a cancelled
    // operation.
    for (auto& tile : tiles_)
        tile->cancelDrawOperation();
    std::unique_lock lock(runningMutex_);
    runningChanged_.wait(lock, [&] { return running_ == 0; });
}

bool KRCodeEditorScalingView::hasPendingTiles() const {
    for (const auto& tile : tiles_)
        if (!tile->isHidden() && (tile->isDrawing() || tile->image().isNull())) return true;
    return false;
}

void KRCodeEditorScalingView::drawVisibleTilesNow() {
    tileVisibleRect();
    // Tiles still waiting for a drawing thread are drawn here, beside the threads; a tile a thread has
    // begun is waited for rather than drawn twice.
    std::vector<KRCodeEditorScalingViewTile*> begun;
    const bool wasSynchronous = drawSynchronously_;
    // While the flag is set, drawTile renders on this thread; the old value is restored
    // afterwards.
    drawSynchronously_ = true;
    for (auto& tile : tiles_) {
        if (tile->isHidden() || (!tile->isDrawing() && !tile->image().isNull())) continue;
        // A tile a thread has begun is set aside; one still queued is withdrawn and drawn here.
        if (tile->isDrawing() && !withdrawPendingTile(tile->operation().get())) {
            begun.push_back(tile.get());
            continue;
        }
        drawTile(*tile);
    }
    for (KRCodeEditorScalingViewTile* tile : begun) {
        const std::shared_ptr<Operation> operation = tile->operation();
        QImage image;
        {
            std::unique_lock lock(runningMutex_);
            // Waits until the thread sets finished, then takes its picture.
            runningChanged_.wait(lock, [&] { return operation->finished; });
            image = std::move(operation->image);
        }
        // A null picture means the thread's job was cancelled, so the tile is drawn here instead.
        if (image.isNull()) {
            drawTile(*tile);
            continue;
        }
        tile->operationFinished();
        recycleImage(tile->setImage(std::move(image)));
    }
    drawSynchronously_ = wasSynchronous;
    update();
}

void KRCodeEditorScalingView::setPreviewScale(float factor, QPointF anchor) {
    previewScale_ = factor;
    previewAnchor_ = anchor;
    update();
}

void KRCodeEditorScalingView::paintBackground(QPainter& painter, const QRect& rect) {
    painter.fillRect(rect, backgroundColor());
}

void KRCodeEditorScalingView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintBackground(painter, event->rect());
    // The preview zooms the existing tile images about the anchor without redrawing them: a point
    // p lands at anchor + (p - anchor) × factor, so with factor 2 and anchor (100, 100) the point
    // (150, 100) is drawn at (200, 100).
    if (previewScale_ != 1) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.translate(previewAnchor_);
        painter.scale(previewScale_, previewScale_);
        painter.translate(-previewAnchor_);
    }
    for (const auto& tile : tiles_) {
        if (tile->isHidden() || tile->image().isNull()) continue;
        const QRect target(tile->frame().topLeft() - contentOffset_, tile->frame().size());
        // The dirty-rect test holds only when unzoomed, so during a preview every visible tile is
        // drawn.
        if (previewScale_ == 1 && !target.intersects(event->rect())) continue;
        painter.drawImage(target.topLeft(), tile->image());
    }
    // paintOverTiles is skipped while a preview zoom is shown.
    if (previewScale_ != 1) return;
    paintOverTiles(painter);
}

} // namespace kr
