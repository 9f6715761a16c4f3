/*
 * Builds line layouts from one base font and character cell. setNormalFont replaces them under a
 * mutex. layoutLine copies them under the same mutex and then builds the layout without the lock,
 * so each layout gets one consistent set of font, descriptor and cell height.
 */
#include "editorview/KRQtLineLayoutService.h"

#include "editorview/KRQtFontSystem.h"
#include "editorview/KRQtLineLayout.h"

namespace kr {

KRQtLineLayoutService::KRQtLineLayoutService(const KRQtFontSystem& fonts) : fonts_(fonts) {
    // Until setNormalFont is called, lines use this 12-point default face and the default 7 × 14
    // cell.
    baseDescriptor_ = KRFontDescriptor{"DejaVuSansMono", 12};
    baseFont_ = fonts_.font(baseDescriptor_);
}

void KRQtLineLayoutService::setNormalFont(const KRFontDescriptor& font, KRSize characterSize) {
    std::lock_guard lock(mutex_);
    // The QFont is built before the lock's fields change, so the descriptor and font always match.
    baseFont_ = fonts_.font(font);
    baseDescriptor_ = font;
    characterSize_ = characterSize;
}

std::shared_ptr<const KRLineLayout> KRQtLineLayoutService::layoutLine(const KRAttributedLine& line,
                                                                      float width) const {
    QFont font;
    KRFontDescriptor descriptor;
    float characterHeight;
    {
        std::lock_guard lock(mutex_);
        font = baseFont_;
        descriptor = baseDescriptor_;
        characterHeight = characterSize_.height;
    }
    // Every call makes a new layout; nothing is cached here.
    return std::make_shared<KRQtLineLayout>(line, fonts_, font, descriptor, width, characterHeight);
}

} // namespace kr
