#pragma once

#include <optional>
#include <string_view>

namespace kr {

// A device RGB colour with alpha, every component from 0 to 1. Themes keep their colours in this form; the
// Qt view turns them into its own colour type.
struct KRColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;

    static constexpr KRColor colorWithRed(float red, float green, float blue, float alpha = 1) {
        return KRColor{red, green, blue, alpha};
    }
    // From hue, saturation and brightness, each from 0 to 1 (hue 1 is red again).
    static KRColor colorWithHue(float hue, float saturation, float brightness, float alpha = 1);

    // A colour written as "#RGB", "#RRGGBB" or "#RRGGBBAA" (the "#" optional, surrounding white space and
    // line breaks ignored). Any other length gives none. A component is read as hexadecimal up to its first
    // character that is not a hexadecimal digit and counts as 0 without any; an alpha pair without one
    // leaves the colour opaque. Lengths count UTF-16 units, as the theme files' texts do.
    static std::optional<KRColor> colorWithHexString(std::string_view string);

    constexpr KRColor colorWithAlphaComponent(float newAlpha) const { return {red, green, blue, newAlpha}; }

    bool operator==(const KRColor&) const = default;
};

} // namespace kr
