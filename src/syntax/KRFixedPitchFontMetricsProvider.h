#pragma once

#include "syntax/KRFontMetricsProvider.h"

#include <set>
#include <string>
#include <utility>

namespace kr {

// A font system in which every character of every face is equally wide: advancePerPoint × the point size
// wide, lineHeightPerPoint × the point size tall. Every face and every trait variant is installed unless
// removed. For tests and tools without a display; configure it before sharing it between threads.
class KRFixedPitchFontMetricsProvider final : public KRFontMetricsProvider {
public:
    explicit KRFixedPitchFontMetricsProvider(float advancePerPoint = 0.6f, float lineHeightPerPoint = 1.2f);

    // That face is not installed.
    void removeFace(std::string faceName);
    // The family of that face cannot give it the traits of variant.
    void removeVariant(std::string faceName, KRFontVariant variant);

    std::optional<KRFontDescriptor> fontWithName(std::string_view faceName, float pointSize) const override;
    std::optional<KRFontDescriptor> fontWithVariant(const KRFontDescriptor& font,
                                                    KRFontVariant variant) const override;
    float advanceOfCharacter(char32_t character, const KRFontDescriptor& font) const override;
    float lineHeight(const KRFontDescriptor& font) const override;

private:
    float advancePerPoint_;
    float lineHeightPerPoint_;
    std::set<std::string, std::less<>> removedFaces_;
    std::set<std::pair<std::string, KRFontVariant>> removedVariants_;
};

} // namespace kr
