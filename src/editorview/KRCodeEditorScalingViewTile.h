#pragma once

#include <QImage>
#include <QRect>

#include <atomic>
#include <memory>
#include <utility>

namespace kr {

// One piece of the editor's picture: a frame in view space and the image last drawn for it. A tile's image
// changes only when a draw operation finishes uncancelled; a new request cancels the running one first.
class KRCodeEditorScalingViewTile {
public:
    // A draw operation, shared with the thread that draws it. Besides the cancellation flag, the fields are
    // guarded by the owning view's lock: whether a drawing thread has taken it, whether it has finished, and
    // the picture it drew (none when cancelled).
    struct Operation {
        std::atomic<bool> cancelled{false};
        bool started = false;
        bool finished = false;
        QImage image;
    };

    const QRect& frame() const { return frame_; }
    // A new frame drops the picture and the running operation; the same frame keeps both.
    bool setFrame(const QRect& frame);
    const QImage& image() const { return image_; }
    // Both answer the picture they drop, so its memory can be drawn into again.
    QImage setImage(QImage image) { return std::exchange(image_, std::move(image)); }
    QImage takeImage() { return std::exchange(image_, QImage()); }
    void clearImage() { image_ = QImage(); }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // Cancels the running operation (if any) and starts tracking a new one.
    std::shared_ptr<Operation> beginOperation();
    void cancelDrawOperation();
    bool isCurrent(const Operation* operation) const { return operation_ && operation == operation_.get(); }
    bool isDrawing() const { return operation_ != nullptr; }
    const std::shared_ptr<Operation>& operation() const { return operation_; }
    void operationFinished() { operation_.reset(); }

    ~KRCodeEditorScalingViewTile() { cancelDrawOperation(); }

private:
    QRect frame_;
    QImage image_;
    bool hidden_ = false;
    std::shared_ptr<Operation> operation_;
};

} // namespace kr
