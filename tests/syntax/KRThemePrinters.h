/*
 * Supplies gtest PrintTo overloads for KRColor and KRFontDescriptor in namespace kr, where
 * argument-dependent lookup finds them, so failed comparisons print components and font fields
 * instead of raw bytes.
 */
#pragma once

#include "syntax/KRColor.h"
#include "syntax/KRFontDescriptor.h"

#include <ostream>

// Readable failure messages for colours and fonts.

namespace kr {

inline void PrintTo(const KRColor& color, std::ostream* out) {
    *out << "(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha << ")";
}

// The variant is cast to int so an enum value prints as a number.
inline void PrintTo(const KRFontDescriptor& font, std::ostream* out) {
    *out << "'" << font.faceName << "' " << font.pointSize << "pt variant " << static_cast<int>(font.variant)
         << (font.synthesized ? " synthesized" : "");
}

} // namespace kr
