#pragma once

#include <cstdint>
#include <string>

namespace kr {

// The four trait variants a theme keeps fonts for. The values are bit sets (1 italic, 2 bold), the same
// bits as a style's font style.
enum class KRFontVariant : uint8_t { regular = 0, italic = 1, bold = 2, boldItalic = 3 };

// A font as core code knows it: a face name at a point size, serving one trait variant. A synthesized
// font is the face named with the variant's traits added by the text-layout service, rather than a face of
// its own. Core code has no fonts; the Qt view resolves descriptors to its fonts.
struct KRFontDescriptor {
    std::string faceName;
    float pointSize = 0;
    KRFontVariant variant = KRFontVariant::regular;
    bool synthesized = false;

    bool operator==(const KRFontDescriptor&) const = default;
};

} // namespace kr
