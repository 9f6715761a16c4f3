#pragma once

#include <vector>

namespace kr {

enum class KRTextAlignment { left, right, center, justified, natural };
enum class KRWritingDirection { natural, leftToRight, rightToLeft };
enum class KRLineBreakMode { wordWrapping, charWrapping, clipping };

// How one line of the editor is laid out: the settings the view hands to its text-layout service. The
// first line of a paragraph is never indented; headIndent applies to its wrapped continuation lines.
struct KRParagraphStyle {
    KRTextAlignment alignment = KRTextAlignment::left;
    float defaultTabInterval = 0;
    std::vector<float> tabStops; // explicit stops in points; empty: only the default interval
    float headIndent = 0;
    KRWritingDirection baseWritingDirection = KRWritingDirection::leftToRight;
    KRLineBreakMode lineBreakMode = KRLineBreakMode::wordWrapping;

    bool operator==(const KRParagraphStyle&) const = default;
};

} // namespace kr
