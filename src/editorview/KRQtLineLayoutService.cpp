#include "editorview/KRQtLineLayoutService.h"

#include "editorview/KRQtFontSystem.h"
#include "editorview/KRQtLineLayout.h"

namespace kr {

KRQtLineLayoutService::KRQtLineLayoutService(const KRQtFontSystem& fonts) : fonts_(fonts) {
    baseFont_ = fonts_.font(KRFontDescriptor{"DejaVuSansMono", 12});
}

void KRQtLineLayoutService::setNormalFont(const KRFontDescriptor& font, KRSize characterSize) {
    std::lock_guard lock(mutex_);
    baseFont_ = fonts_.font(font);
    characterSize_ = characterSize;
}

std::shared_ptr<const KRLineLayout> KRQtLineLayoutService::layoutLine(const KRAttributedLine& line,
                                                                      float width) const {
    QFont font;
    float characterHeight;
    {
        std::lock_guard lock(mutex_);
        font = baseFont_;
        characterHeight = characterSize_.height;
    }
    return std::make_shared<KRQtLineLayout>(line, fonts_, font, width, characterHeight);
}

} // namespace kr
