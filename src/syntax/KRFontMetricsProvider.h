#pragma once

#include "syntax/KRFontDescriptor.h"

#include <optional>
#include <string_view>

namespace kr {

// What themes ask the platform's font system: which faces are installed, which trait variants a face's
// family offers, and how large its characters are. The Qt view answers from its font database and font
// metrics; KRFixedPitchFontMetricsProvider answers for tests and headless tools. Must answer from any
// thread.
class KRFontMetricsProvider {
public:
    virtual ~KRFontMetricsProvider() = default;

    // The installed face of that name at that size, or none.
    virtual std::optional<KRFontDescriptor> fontWithName(std::string_view faceName,
                                                         float pointSize) const = 0;
    // The font with the traits of variant added (synthesized), or none when its family lacks them.
    virtual std::optional<KRFontDescriptor> fontWithVariant(const KRFontDescriptor& font,
                                                            KRFontVariant variant) const = 0;
    // The typographic advance of one character.
    virtual float advanceOfCharacter(char32_t character, const KRFontDescriptor& font) const = 0;
    // Ascent + descent + leading.
    virtual float lineHeight(const KRFontDescriptor& font) const = 0;
};

} // namespace kr
