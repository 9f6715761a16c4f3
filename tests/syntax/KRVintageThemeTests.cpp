// The shipped default theme, read from resources/Themes as the application reads it: every global colour
// is set, every common scope family has a style of the theme's own, and every style is readable on the
// background it is drawn on.

#include "KRSyntaxTestSupport.h"

#include "foundation/KRPropertyListReader.h"
#include "syntax/KRSyntaxStyle.h"
#include "syntax/KRSyntaxTheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace kr;

namespace {

// The theme is read from the source tree with the same reader the application uses. EXPECT is used
// because ASSERT cannot return a value; on failure this gives nullptr, which each caller ASSERTs
// on.
std::unique_ptr<KRSyntaxTheme> loadVintage() {
    const std::filesystem::path path =
        std::filesystem::path(QUILLOMAT_SOURCE_DIR) / "resources" / "Themes" / "Vintage.tmTheme";
    KRError error;
    std::optional<KRValue> value = KRPropertyListReader::readFile(path, &error);
    EXPECT_TRUE(value && value->isDictionary()) << path << ": " << error.description;
    if (!value || !value->isDictionary()) return nullptr;
    return std::make_unique<KRSyntaxTheme>(*value->asDictionary());
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const KRColor& color) {
    // Each channel, taken in 0..1, is turned back into linear light before the weighted sum. White
    // gives a luminance of 1 and black gives 0.
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrast(const KRColor& a, const KRColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The larger luminance is always on top, so the order of arguments does not matter. The ratio
    // runs from 1 for equal colours to 21 for white on black, which is (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A style counts as built in when its name starts with "Style: ". Such styles are not taken as the
// theme's own.
bool isBuiltIn(const KRSyntaxStyle& style) {
    return style.name().starts_with("Style: ");
}

TEST(KRVintageThemeTests, IsTheLightDefaultWithEveryGlobalColourOpaque) {
    std::unique_ptr<KRSyntaxTheme> theme = loadVintage();
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->name(), "Vintage");
    EXPECT_FALSE(theme->isDark());
    const std::vector<std::pair<const char*, std::optional<KRColor>>> colours = {
        {"background", theme->backgroundColor()},
        {"foreground", theme->foregroundColor()},
        {"caret", theme->caretColor()},
        {"selection", theme->selectionColor()},
        {"invisibles", theme->invisiblesColor()},
        {"lineHighlight", theme->lineHighlightColor()},
        {"searchHighlight", theme->searchHighlightColor()},
        {"bracketHighlight", theme->bracketHighlightColor()},
        {"gutter", theme->gutterColor()},
        {"multiEditHighlight", theme->multiEditHighlightColor()},
    };
    for (const auto& [key, colour] : colours) {
        // ASSERT stops the test here, before the checks below dereference a missing colour.
        ASSERT_TRUE(colour) << key;
        EXPECT_EQ(colour->alpha, 1.0f) << key;
    }
    // Text, line numbers and the caret must stand out; the current line and selection must stay light
    // enough for text on them.
    EXPECT_GE(contrast(*theme->foregroundColor(), *theme->backgroundColor()), 7.0);
    EXPECT_GE(contrast(*theme->gutterColor(), *theme->backgroundColor()), 3.0);
    EXPECT_GE(contrast(*theme->caretColor(), *theme->backgroundColor()), 3.0);
    // Both light backgrounds must keep the normal text at the same 7:1 as the main background.
    for (const auto& light : {*theme->lineHighlightColor(), *theme->selectionColor()})
        EXPECT_GE(contrast(*theme->foregroundColor(), light), 7.0);
}

// One scope path per family the grammars produce, with the font style bits the style must carry.
struct FamilyCase {
    const char* path;
    // These are the bits that must be set. Extra bits in the style are allowed, and 0 requires
    // none.
    uint32_t fontStyle;
};

// Lets failure messages name the scope path instead of printing the struct's bytes.
void PrintTo(const FamilyCase& c, std::ostream* os) {
    *os << "'" << c.path << "'";
}

class KRVintageFamilyTest : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(KRVintageFamilyTest, HasAReadableStyleOfItsOwn) {
    std::unique_ptr<KRSyntaxTheme> theme = loadVintage();
    ASSERT_TRUE(theme);
    // The test support helper turns the space-separated string into a scope path. The theme then
    // picks its best matching style.
    const KRSyntaxStyle* style = theme->bestStyleForScope(kr::test::scopePath(GetParam().path));
    ASSERT_NE(style, nullptr);
    EXPECT_FALSE(isBuiltIn(*style)) << style->name();
    // The masked compare passes only when every required bit is set.
    EXPECT_EQ(style->fontStyle() & GetParam().fontStyle, GetParam().fontStyle) << style->name();
    // Colours the style leaves unset fall back to the theme's globals, which is how the text is
    // drawn, so contrast is measured on that pair.
    const KRColor foreground = style->foregroundColor().value_or(*theme->foregroundColor());
    const KRColor background = style->backgroundColor().value_or(*theme->backgroundColor());
    EXPECT_GE(contrast(foreground, background), 4.5) << style->name();
}

// Each path lists scopes from outermost to innermost, ending at the token's own scope.
INSTANTIATE_TEST_SUITE_P(
    Families, KRVintageFamilyTest,
    ::testing::Values(FamilyCase{"source.js comment.line.double-slash.js", 1},
                      FamilyCase{"source.python string.quoted.double.python", 0},
                      FamilyCase{"source.c constant.numeric.decimal.c", 0},
                      FamilyCase{"source.python constant.language.python", 0},
                      FamilyCase{"source.js string.quoted.single.js constant.character.escape.js", 2},
                      FamilyCase{"source.go keyword.control.go", 2},
                      FamilyCase{"source.c keyword.operator.assignment.c", 0},
                      FamilyCase{"source.java storage.type.primitive.java", 2},
                      FamilyCase{"source.java storage.modifier.java", 1},
                      FamilyCase{"source.rust meta.function.definition.rust entity.name.function.rust", 2},
                      FamilyCase{"source.python meta.class.python entity.name.type.class.python", 2},
                      FamilyCase{"text.html.basic meta.tag.structure.div.start.html entity.name.tag.html", 0},
                      FamilyCase{"text.html.basic meta.tag entity.other.attribute-name.html", 0},
                      FamilyCase{"source.php meta.function.php variable.parameter.php", 1},
                      FamilyCase{"source.ts variable.language.this.ts", 1},
                      FamilyCase{"source.c meta.function-call.c support.function.C99.c", 0},
                      FamilyCase{"source.ts support.class.builtin.ts", 0},
                      FamilyCase{"source.ts support.type.primitive.ts", 0},
                      FamilyCase{"source.css invalid.illegal.bad-identifier.css", 0},
                      FamilyCase{"text.html.markdown markup.heading.markdown", 2},
                      FamilyCase{"text.html.markdown meta.paragraph.markdown markup.bold.markdown", 2},
                      FamilyCase{"text.html.markdown meta.paragraph.markdown markup.italic.markdown", 1},
                      FamilyCase{"text.html.markdown markup.underline.link.markdown", 4},
                      FamilyCase{"text.html.markdown markup.quote.markdown", 1},
                      FamilyCase{"text.html.markdown markup.inline.raw.string.markdown", 0},
                      FamilyCase{"text.html.markdown markup.list.unnumbered.markdown "
                                 "punctuation.definition.list.begin.markdown",
                                 2},
                      FamilyCase{"source.diff markup.inserted.diff", 0},
                      FamilyCase{"source.diff markup.deleted.diff", 0}));

} // namespace
