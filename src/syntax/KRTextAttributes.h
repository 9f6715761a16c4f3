#pragma once

#include "syntax/KRColor.h"
#include "syntax/KRFontDescriptor.h"
#include "syntax/KRParagraphStyle.h"

#include <optional>

namespace kr {

// The attributes of a run of highlighted text; an absent attribute is not set. The Qt view turns them into
// its text-layout formats. Style attributes hold only what a style changes and are laid over the theme's.
struct KRTextAttributes {
    std::optional<KRFontDescriptor> font;
    std::optional<KRColor> foregroundColor;
    // The system's own key KRBackgroundColor: painted behind the run by the renderer, not by the layout.
    std::optional<KRColor> backgroundColor;
    std::optional<int> ligature;       // 0: no optional ligatures
    std::optional<int> underlineStyle; // 1: a single line
    std::optional<KRParagraphStyle> paragraphStyle;

    // These attributes with every attribute that over sets taking the place of its own.
    KRTextAttributes overlaidWith(const KRTextAttributes& over) const {
        KRTextAttributes result = *this;
        if (over.font) result.font = over.font;
        if (over.foregroundColor) result.foregroundColor = over.foregroundColor;
        if (over.backgroundColor) result.backgroundColor = over.backgroundColor;
        if (over.ligature) result.ligature = over.ligature;
        if (over.underlineStyle) result.underlineStyle = over.underlineStyle;
        if (over.paragraphStyle) result.paragraphStyle = over.paragraphStyle;
        return result;
    }

    bool operator==(const KRTextAttributes&) const = default;
};

inline constexpr int KRLigatureNone = 0;
inline constexpr int KRUnderlineStyleSingle = 1;

} // namespace kr
