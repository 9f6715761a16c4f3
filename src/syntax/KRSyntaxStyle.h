#pragma once

#include "syntax/KRColor.h"
#include "syntax/KRScopeSelector.h"
#include "syntax/KRTextAttributes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kr {

class KRSyntaxTheme;

// One style of a theme: the text and background colours and font style of what its scope selector
// matches. Immutable but for its attribute map, which is built on first request under the style's own lock
// from the owning theme's current fonts and dropped by the theme when its fonts change.
class KRSyntaxStyle {
public:
    // Bits of fontStyle.
    static constexpr uint32_t italic = 1;
    static constexpr uint32_t bold = 2;
    static constexpr uint32_t underline = 4;

    // A missing selector stands for the empty one, which matches nothing.
    static std::unique_ptr<KRSyntaxStyle> syntaxStyleWithTheme(const KRSyntaxTheme* theme, std::string name,
                                                               std::unique_ptr<KRScopeSelector> scopeSelector,
                                                               std::optional<KRColor> backgroundColor,
                                                               std::optional<KRColor> foregroundColor,
                                                               uint32_t fontStyle);
    KRSyntaxStyle(const KRSyntaxTheme* theme, std::string name,
                  std::unique_ptr<KRScopeSelector> scopeSelector, std::optional<KRColor> backgroundColor,
                  std::optional<KRColor> foregroundColor, uint32_t fontStyle);
    KRSyntaxStyle(const KRSyntaxStyle&) = delete;
    KRSyntaxStyle& operator=(const KRSyntaxStyle&) = delete;

    const KRSyntaxTheme* theme() const { return theme_; }
    const std::string& name() const { return name_; }
    const KRScopeSelector& scopeSelector() const { return *scopeSelector_; }
    const std::optional<KRColor>& backgroundColor() const { return backgroundColor_; }
    const std::optional<KRColor>& foregroundColor() const { return foregroundColor_; }
    uint32_t fontStyle() const { return fontStyle_; }

    // Only what the style changes: KRBackgroundColor and the foreground colour when it has them, the
    // theme's italic, bold or bold italic font for its font style when the theme has that font, and a
    // single underline. Built once and shared until reset.
    std::shared_ptr<const KRTextAttributes> attributedStringAttributes() const;
    void resetAttributedStringAttributes() const;

private:
    const KRSyntaxTheme* const theme_; // not owned: the theme owns its styles
    const std::string name_;
    const std::unique_ptr<KRScopeSelector> scopeSelector_;
    const std::optional<KRColor> backgroundColor_;
    const std::optional<KRColor> foregroundColor_;
    const uint32_t fontStyle_;

    mutable std::mutex lock_;
    mutable std::shared_ptr<const KRTextAttributes> attributedStringAttributes_;
};

} // namespace kr
