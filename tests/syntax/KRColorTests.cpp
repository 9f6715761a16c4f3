/*
 * Checks three colour routines with parameterised gtest suites: reading hex strings, converting
 * hue, saturation and brightness to RGB, and judging whether a colour is dark. Each suite pairs a
 * case struct with an `operator<<`, so a failing case prints something readable rather than raw
 * bytes. Hex cases run through both `KRColor::colorWithHexString` and
 * `KRSyntaxTheme::colorWithHexString`, which must agree on every case, rejections included.
 * Expected colours are built from digit values by `short3` and `long6`, so the expected numbers
 * read the same as the strings they come from.
 */
#include "KRThemePrinters.h"

#include "syntax/KRColor.h"
#include "syntax/KRSyntaxTheme.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace kr;

namespace {

// Expected colour for a three-digit string: each component is one digit over 15, so "a" (10) gives
// 10/15 ≈ 0.667, and alpha is always 1.
KRColor short3(int red, int green, int blue) {
    return {red / 15.0f, green / 15.0f, blue / 15.0f, 1};
}
// Expected colour for six or eight digits: each pair is read over 255. Alpha defaults to 255,
// which maps to exactly 1, so a six-digit string must come out opaque.
KRColor long6(int red, int green, int blue, int alpha = 255) {
    return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha == 255 ? 1.0f : alpha / 255.0f};
}

// An empty `color` means the string must be rejected.
struct HexCase {
    const char* label;
    std::string text;
    std::optional<KRColor> color;
};

// Only the label is printed, so a failure names the case in words.
std::ostream& operator<<(std::ostream& out, const HexCase& c) {
    return out << c.label;
}

class KRColorHexStringTest : public testing::TestWithParam<HexCase> {};

// Both parsers are checked against the same expectation, so a difference between them fails the
// case even when one of them is right.
TEST_P(KRColorHexStringTest, ReadsTheColorOrNone) {
    const HexCase& c = GetParam();
    EXPECT_EQ(KRColor::colorWithHexString(c.text), c.color) << c.label;
    EXPECT_EQ(KRSyntaxTheme::colorWithHexString(c.text), c.color) << c.label;
}

// Names are built as "Case" plus the index because gtest allows only letters, digits and
// underscores in parameter names, and the labels contain blanks.
INSTANTIATE_TEST_SUITE_P(
    Forms, KRColorHexStringTest,
    testing::Values(HexCase{"three digits", "#abc", short3(10, 11, 12)},
                    HexCase{"three digits without hash", "abc", short3(10, 11, 12)},
                    HexCase{"upper case", "#ABC", short3(10, 11, 12)},
                    HexCase{"six digits", "#FF8000", long6(255, 128, 0)},
                    HexCase{"six digits mixed case", "3467d1", long6(0x34, 0x67, 0xD1)},
                    HexCase{"eight digits give alpha", "#FF000080", long6(255, 0, 0, 128)},
                    HexCase{"alpha 00 is transparent", "#00000000", KRColor{0, 0, 0, 0}},
                    HexCase{"white", "#FFFFFF", KRColor{1, 1, 1, 1}},
                    HexCase{"black", "#000000", KRColor{0, 0, 0, 1}},
                    HexCase{"blanks and line breaks trimmed", " \t#abc\r\n", short3(10, 11, 12)},
                    HexCase{"Unicode spaces trimmed", "\u00A0\u3000#abc\u2028\u0085", short3(10, 11, 12)}),
    [](const testing::TestParamInfo<HexCase>& info) { return "Case" + std::to_string(info.index); });

// After trimming and dropping a single leading "#", only 3, 6 or 8 digits are accepted. "##abc"
// leaves "#abc", which is four units long, and the blank in "# abc" counts as a unit.
INSTANTIATE_TEST_SUITE_P(
    WrongLengths, KRColorHexStringTest,
    testing::Values(HexCase{"five digits", "#12345", std::nullopt},
                    HexCase{"seven digits", "#ABCDEF0", std::nullopt},
                    HexCase{"nine digits", "#FF0000801", std::nullopt}, HexCase{"empty", "", std::nullopt},
                    HexCase{"blanks only", " \t\n", std::nullopt}, HexCase{"hash only", "#", std::nullopt},
                    HexCase{"only one hash is dropped", "##abc", std::nullopt},
                    HexCase{"blank inside counts", "# abc", std::nullopt},
                    HexCase{"four digits", "#abcd", std::nullopt}),
    [](const testing::TestParamInfo<HexCase>& info) { return "Case" + std::to_string(info.index); });

// A component is read up to its first character that is not a hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    MalformedDigits, KRColorHexStringTest,
    testing::Values(HexCase{"short component without digit is 0", "#1G3", short3(1, 0, 3)},
                    HexCase{"pair read up to the stray letter", "#1G2233", long6(1, 0x22, 0x33)},
                    HexCase{"pair without leading digit is 0", "#12G456", long6(0x12, 0, 0x56)},
                    HexCase{"alpha pair without leading digit stays opaque", "#FF0000G0", long6(255, 0, 0)},
                    HexCase{"alpha pair with one digit", "#FF00008G", long6(255, 0, 0, 8)},
                    HexCase{"no prefix or sign", "0x1", short3(0, 0, 1)},
                    HexCase{"sign", "#+1-", short3(0, 1, 0)},
                    HexCase{"nothing hexadecimal", "xyz", short3(0, 0, 0)},
                    // Lengths count UTF-16 units: one for "é", two for an emoji, one per ill-formed byte.
                    HexCase{"two-byte character is one unit",
                            "#\xC3\xA9"
                            "12",
                            short3(0, 1, 2)},
                    HexCase{"astral character is two units",
                            "#\xF0\x9F\x98\x80"
                            "1",
                            short3(0, 0, 1)},
                    HexCase{"ill-formed bytes",
                            "#\xFF\xFE"
                            "1",
                            short3(0, 0, 1)},
                    HexCase{"truncated sequence at the end", "#ab\xE2", short3(10, 11, 0)},
                    HexCase{"four units after an astral character",
                            "#\xF0\x9F\x98\x80"
                            "12",
                            std::nullopt}),
    [](const testing::TestParamInfo<HexCase>& info) { return "Case" + std::to_string(info.index); });

// The hue is a fraction of a full turn: 1/6 gives yellow, and 1 wraps back to red.
struct HueCase {
    float hue, saturation, brightness;
    KRColor color;
};

std::ostream& operator<<(std::ostream& out, const HueCase& c) {
    return out << "hue " << c.hue << " saturation " << c.saturation << " brightness " << c.brightness;
}

class KRColorHueTest : public testing::TestWithParam<HueCase> {};

// The requested alpha of 0.5 must come through unchanged and is compared exactly, while the
// components are compared within 1e-5.
TEST_P(KRColorHueTest, ConvertsToRGB) {
    const HueCase& c = GetParam();
    const KRColor color = KRColor::colorWithHue(c.hue, c.saturation, c.brightness, 0.5f);
    EXPECT_NEAR(color.red, c.color.red, 1e-5) << c.hue;
    EXPECT_NEAR(color.green, c.color.green, 1e-5) << c.hue;
    EXPECT_NEAR(color.blue, c.color.blue, 1e-5) << c.hue;
    EXPECT_EQ(color.alpha, 0.5f);
}

// Brightness sets the largest component and brightness × (1 − saturation) the smallest. In the
// last case that gives 0.95 for blue and 0.95 × 0.27 = 0.2565 for red, with green between them. A
// saturation of 0 gives a grey at the brightness, here 0.5 for every component.
INSTANTIATE_TEST_SUITE_P(
    Hues, KRColorHueTest,
    testing::Values(HueCase{0, 1, 1, {1, 0, 0, 1}}, HueCase{1.0f / 6, 1, 1, {1, 1, 0, 1}},
                    HueCase{1.0f / 3, 1, 1, {0, 1, 0, 1}}, HueCase{0.5f, 1, 1, {0, 1, 1, 1}},
                    HueCase{2.0f / 3, 1, 1, {0, 0, 1, 1}}, HueCase{5.0f / 6, 1, 1, {1, 0, 1, 1}},
                    HueCase{1, 1, 1, {1, 0, 0, 1}}, HueCase{0.3f, 0, 0.5f, {0.5f, 0.5f, 0.5f, 1}},
                    // The default caret colour of a theme.
                    HueCase{214.0f / 360, 0.73f, 0.95f, {0.2565f, 0.557017f, 0.95f, 1}}));

// An absent colour is expected to count as not dark.
struct DarkCase {
    std::optional<KRColor> color;
    bool dark;
};

// Prints the colour followed by the expected verdict, or "no colour" when there is none.
std::ostream& operator<<(std::ostream& out, const DarkCase& c) {
    if (!c.color) return out << "no colour";
    PrintTo(*c.color, &out);
    return out << (c.dark ? " dark" : " light");
}

class KRColorDarkTest : public testing::TestWithParam<DarkCase> {};

TEST_P(KRColorDarkTest, WeighsRedGreenAndBlue) {
    EXPECT_EQ(KRSyntaxTheme::isDarkColor(GetParam().color), GetParam().dark);
}

// The comments give the weighted sum 0.3·R + 0.59·G + 0.11·B. The grey pair places the boundary
// between 127/255 ≈ 0.498, which is dark, and 128/255 ≈ 0.502, which is light, so pure red (0.3)
// is dark and pure green (0.59) is light.
INSTANTIATE_TEST_SUITE_P(Colors, KRColorDarkTest,
                         testing::Values(DarkCase{std::nullopt, false}, DarkCase{KRColor{1, 1, 1, 1}, false},
                                         DarkCase{KRColor{0.2f, 0.2f, 0.2f, 1}, true},
                                         DarkCase{KRColor{0, 0, 0, 1}, true},
                                         DarkCase{KRColor::colorWithHexString("#7F7F7F"), true},
                                         DarkCase{KRColor::colorWithHexString("#808080"), false},
                                         DarkCase{KRColor{1, 0, 0, 1}, true},    // 0.3
                                         DarkCase{KRColor{0, 1, 0, 1}, false},   // 0.59
                                         DarkCase{KRColor{0, 0, 1, 1}, true},    // 0.11
                                         DarkCase{KRColor{1, 1, 0, 1}, false},   // 0.89
                                         DarkCase{KRColor{1, 1, 1, 0}, false})); // alpha plays no part

} // namespace
