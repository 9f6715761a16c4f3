#pragma once

#include "editorview/KRCodeEditorScalingViewTile.h"

#include <QPoint>
#include <QSize>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace kr {

// The base of the editor view: its picture is a grid of tiles in view space (content coordinates times the
// scale), each drawn into a QImage on a background thread pool at the screen's device-pixel ratio and
// reused while its frame stays. The widget itself is the scroll container's viewport: it shows the part of
// the view's bounds (0, 0, viewSize) at contentOffset.
class KRCodeEditorScalingView : public QWidget {
    Q_OBJECT
public:
    explicit KRCodeEditorScalingView(QWidget* parent = nullptr);
    ~KRCodeEditorScalingView() override;

    float scale() const { return scale_; }
    // A new scale drops every tile's picture at once (no stretched old picture stays) and redraws.
    void setScale(float scale);
    bool scaleChanged() const { return scaleChanged_; }
    bool drawSynchronously() const { return drawSynchronously_; }
    void setDrawSynchronously(bool synchronous) { drawSynchronously_ = synchronous; }
    void setTileSize(QSize size) { tileSize_ = size; }
    QSize tileSize() const { return tileSize_; }

    // The view's size in view space and the scroll position, both set by the scroll container.
    void setViewSize(QSize size);
    QSize viewSize() const { return viewSize_; }
    void setContentOffset(QPoint offset);
    QPoint contentOffset() const { return contentOffset_; }
    // The visible part of the view in view space.
    QRect visibleViewRect() const;

    // Content coordinates ↔ view space.
    QPointF convertPointToViewSpace(QPointF point) const { return point * scale_; }
    QPointF convertPointFromViewSpace(QPointF point) const { return point / scale_; }
    QRectF convertRectToViewSpace(const QRectF& rect) const;
    QRectF convertRectFromViewSpace(const QRectF& rect) const;
    // A point of this widget (the viewport) in content coordinates.
    QPointF contentPointForWidgetPoint(QPointF point) const;
    QPointF widgetPointForContentPoint(QPointF point) const;

    // Covers the visible part with tiles plus one row below, reusing tiles whose frame is unchanged.
    void tileVisibleRect();
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const QRectF& viewRect);
    // Cancels every running tile operation, then waits until none is left.
    void cancelBackgroundDrawing();
    // Waits until every tile of the visible part has its picture (for screenshots and tests).
    void drawVisibleTilesNow();
    bool hasPendingTiles() const;
    const std::vector<std::unique_ptr<KRCodeEditorScalingViewTile>>& tiles() const { return tiles_; }
    // While a pinch runs the tiles are shown stretched by factor around a widget point; 1 ends it.
    void setPreviewScale(float factor, QPointF anchor);

signals:
    // The view scrolled: every content point sits elsewhere in this widget.
    void contentOffsetDidChange();

protected:
    // Draws the content meeting clip (content coordinates) into a painter already transformed to content
    // coordinates. Runs on drawing threads; stop early when cancelled is set.
    virtual void drawScaledContent(QPainter& painter, const QRectF& clip,
                                   const std::atomic<bool>& cancelled) = 0;
    // Fills the parts no tile covers yet.
    virtual QColor backgroundColor() const = 0;
    // Paints under the tiles, in widget coordinates: what shows where no tile covers the widget (below a
    // text shorter than the view, beside a narrow one, before a tile is drawn). Fills by default.
    virtual void paintBackground(QPainter& painter, const QRect& rect);
    // Draws what lies above the tiles (caret, handles) in widget coordinates.
    virtual void paintOverTiles(QPainter&) {}

    void paintEvent(QPaintEvent* event) override;

private:
    using Operation = KRCodeEditorScalingViewTile::Operation;
    // A tile waiting for a drawing thread.
    struct PendingTile {
        std::shared_ptr<Operation> operation;
        QRect frame;
        qreal ratio = 1;
    };

    void drawTile(KRCodeEditorScalingViewTile& tile);
    QImage renderTile(const QRect& frame, qreal ratio, const std::atomic<bool>& cancelled);
    void tileDidDraw(Operation* operation, QImage image);
    // Runs on a drawing thread: draws the oldest pending tile, if any is left.
    void drawPendingTile();
    // Takes an operation no drawing thread has begun out of the queue; false when one has.
    bool withdrawPendingTile(const Operation* operation);
    // Keeps a dropped picture's memory for the next tile of its size (fresh memory is zero-filled page by
    // page by the system, a large part of a tile's cost); spareImage hands it out again.
    void recycleImage(QImage image);
    QImage spareImage(QSize size);

    std::vector<std::unique_ptr<KRCodeEditorScalingViewTile>> tiles_;
    QSize tileSize_{490, 128};
    float scale_ = 1;
    bool drawSynchronously_ = false;
    bool scaleChanged_ = false;
    QSize viewSize_;
    QPoint contentOffset_;
    float previewScale_ = 1;
    QPointF previewAnchor_;

    QThreadPool pool_;
    std::mutex runningMutex_;
    std::condition_variable runningChanged_;
    int running_ = 0;                 // pool tasks started and not yet ended
    std::deque<PendingTile> pending_; // under runningMutex_
    std::vector<QImage> spareImages_; // under runningMutex_
};

} // namespace kr
