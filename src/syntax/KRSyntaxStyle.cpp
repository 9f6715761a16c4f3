#include "syntax/KRSyntaxStyle.h"

#include "syntax/KRSyntaxTheme.h"

namespace kr {

std::unique_ptr<KRSyntaxStyle> KRSyntaxStyle::syntaxStyleWithTheme(
    const KRSyntaxTheme* theme, std::string name, std::unique_ptr<KRScopeSelector> scopeSelector,
    std::optional<KRColor> backgroundColor, std::optional<KRColor> foregroundColor, uint32_t fontStyle) {
    return std::make_unique<KRSyntaxStyle>(theme, std::move(name), std::move(scopeSelector), backgroundColor,
                                           foregroundColor, fontStyle);
}

KRSyntaxStyle::KRSyntaxStyle(const KRSyntaxTheme* theme, std::string name,
                             std::unique_ptr<KRScopeSelector> scopeSelector,
                             std::optional<KRColor> backgroundColor, std::optional<KRColor> foregroundColor,
                             uint32_t fontStyle)
    : theme_(theme), name_(std::move(name)),
      scopeSelector_(scopeSelector ? std::move(scopeSelector) : std::make_unique<KRScopeSelector>("")),
      backgroundColor_(backgroundColor), foregroundColor_(foregroundColor), fontStyle_(fontStyle) {}

std::shared_ptr<const KRTextAttributes> KRSyntaxStyle::attributedStringAttributes() const {
    std::lock_guard lock(lock_);
    if (attributedStringAttributes_) return attributedStringAttributes_;

    KRTextAttributes attributes;
    attributes.backgroundColor = backgroundColor_;
    attributes.foregroundColor = foregroundColor_;
    if (theme_ && (fontStyle_ & (italic | bold))) {
        // Read without the theme's lock (the order is theme, then style). The theme publishes new fonts
        // before it resets its styles, and a reset waits for this lock, so a map built from fonts that were
        // just replaced is dropped right after.
        const std::shared_ptr<const KRSyntaxTheme::Fonts> fonts = theme_->fonts();
        if (fontStyle_ & italic)
            attributes.font = (fontStyle_ & bold) ? fonts->boldItalicFont : fonts->italicFont;
        else
            attributes.font = fonts->boldFont;
    }
    if (fontStyle_ & underline) attributes.underlineStyle = KRUnderlineStyleSingle;
    attributedStringAttributes_ = std::make_shared<const KRTextAttributes>(std::move(attributes));
    return attributedStringAttributes_;
}

void KRSyntaxStyle::resetAttributedStringAttributes() const {
    std::lock_guard lock(lock_);
    attributedStringAttributes_.reset();
}

} // namespace kr
