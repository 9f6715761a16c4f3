/*
 * Answers font questions by arithmetic. Every face exists unless passed to removeFace, and every
 * variant exists unless its face and variant pair was passed to removeVariant. Widths and heights
 * grow linearly with point size.
 */
#include "syntax/KRFixedPitchFontMetricsProvider.h"

namespace kr {

KRFixedPitchFontMetricsProvider::KRFixedPitchFontMetricsProvider(float advancePerPoint,
                                                                 float lineHeightPerPoint)
    : advancePerPoint_(advancePerPoint), lineHeightPerPoint_(lineHeightPerPoint) {}

void KRFixedPitchFontMetricsProvider::removeFace(std::string faceName) {
    removedFaces_.insert(std::move(faceName));
}

void KRFixedPitchFontMetricsProvider::removeVariant(std::string faceName, KRFontVariant variant) {
    removedVariants_.emplace(std::move(faceName), variant);
}

std::optional<KRFontDescriptor> KRFixedPitchFontMetricsProvider::fontWithName(std::string_view faceName,
                                                                              float pointSize) const {
    // An empty name never names a face. The transparent comparator lets the string_view be looked
    // up without building a string.
    if (faceName.empty() || removedFaces_.contains(faceName)) return std::nullopt;
    return KRFontDescriptor{std::string(faceName), pointSize, KRFontVariant::regular, false};
}

std::optional<KRFontDescriptor>
KRFixedPitchFontMetricsProvider::fontWithVariant(const KRFontDescriptor& font, KRFontVariant variant) const {
    // Checks only the pair, not removedFaces_, and marks every returned font synthesized, the
    // regular variant included.
    if (removedVariants_.contains({font.faceName, variant})) return std::nullopt;
    return KRFontDescriptor{font.faceName, font.pointSize, variant, true};
}

float KRFixedPitchFontMetricsProvider::advanceOfCharacter(char32_t, const KRFontDescriptor& font) const {
    // The character is ignored. With the defaults at 12 points it gives 0.6 × 12 = 7.2, and
    // lineHeight gives 1.2 × 12 = 14.4.
    return advancePerPoint_ * font.pointSize;
}

float KRFixedPitchFontMetricsProvider::lineHeight(const KRFontDescriptor& font) const {
    return lineHeightPerPoint_ * font.pointSize;
}

} // namespace kr
