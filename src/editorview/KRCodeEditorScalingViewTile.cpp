/*
 * Keeps a tile's frame, picture and draw operation in step: a new frame or a new operation first
 * flags the running operation cancelled and lets go of it.
 */
#include "editorview/KRCodeEditorScalingViewTile.h"

namespace kr {

bool KRCodeEditorScalingViewTile::setFrame(const QRect& frame) {
    if (frame == frame_) return false;
    frame_ = frame;
    cancelDrawOperation();
    image_ = QImage();
    return true;
}

std::shared_ptr<KRCodeEditorScalingViewTile::Operation> KRCodeEditorScalingViewTile::beginOperation() {
    cancelDrawOperation();
    operation_ = std::make_shared<Operation>();
    return operation_;
}

void KRCodeEditorScalingViewTile::cancelDrawOperation() {
    if (operation_) operation_->cancelled = true;
    operation_.reset();
}

} // namespace kr
