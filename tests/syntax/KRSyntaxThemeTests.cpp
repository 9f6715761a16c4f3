/*
 * Checks how KRSyntaxTheme turns a theme dictionary, parsed from inline JSON, into global colours,
 * an ordered list of KRSyntaxStyle objects and cached answers to scope-path lookups. It also
 * checks how the theme builds fonts, text attribute maps and paragraph styles from a font metrics
 * provider. Helpers parse the JSON, look styles up by name and append the four built-in style
 * names that end every theme's style list. The ranking tests count captured log lines to tell
 * whether styles were scored again, so a KRCapturedLog is created before the lookups it observes.
 * Several tests run lookups and attribute builds from many threads while fonts change, and check
 * the answers and that no map built for an earlier font survives.
 */
#include "KRCapturedLog.h"
#include "KRThemePrinters.h"

#include "foundation/KRJSON.h"
#include "syntax/KRFixedPitchFontMetricsProvider.h"
#include "syntax/KRSyntaxTheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kr;
using kr::test::KRCapturedLog;

namespace {

using Path = std::vector<std::string>;

// Parses the JSON text. On a parse error or a root that is not a dictionary, it records a test
// failure showing the reader's error and the text, then returns an empty dictionary so the theme
// under test is still built.
KRValue::Dictionary dictionaryFromJSON(std::string_view json) {
    KRError error;
    std::optional<KRValue> value = KRJSON::read(json, &error);
    EXPECT_TRUE(value && value->isDictionary()) << error.description << "\n" << json;
    // Returning early keeps the dereference below from touching an empty optional or a value that
    // is not a dictionary.
    if (!value || !value->isDictionary()) return {};
    // Moves the dictionary out of the parsed value rather than copying it, since the value is
    // discarded right after.
    return std::move(*value->asMutableDictionary());
}

// Each call builds a fresh theme, so caches and fonts from one test never reach another.
std::unique_ptr<KRSyntaxTheme> themeFromJSON(std::string_view json) {
    return std::make_unique<KRSyntaxTheme>(dictionaryFromJSON(json));
}

// Dereferences the parse result without a check, so only well-formed colour text may be passed;
// every call in this file passes a literal.
KRColor hex(const char* text) {
    return *KRColor::colorWithHexString(text);
}

// Linear search in theme order that returns the first style with that name, or nullptr when there
// is none. Tests that ASSERT on the result rely on the null case.
const KRSyntaxStyle* styleNamed(const KRSyntaxTheme& theme, std::string_view name) {
    for (const auto& style : theme.styles())
        if (style->name() == name) return style.get();
    return nullptr;
}

// Collects names in the order styles() yields them, which is how tests check both which entries
// became styles and the order they are in.
std::vector<std::string> styleNames(const KRSyntaxTheme& theme) {
    std::vector<std::string> names;
    for (const auto& style : theme.styles())
        names.push_back(style->name());
    return names;
}

// The order in which the theme appends its built-in styles. Tests compare against it exactly, so
// changing the theme's built-ins means changing this list.
const std::vector<std::string> kBuiltInStyleNames = {"Style: Bold", "Style: Italic", "Style: Underline",
                                                     "Style: Separator"};

// Takes the theme's own style names and puts the built-ins after them, matching a theme whose
// built-ins follow its own entries.
std::vector<std::string> withBuiltIns(std::vector<std::string> names) {
    names.insert(names.end(), kBuiltInStyleNames.begin(), kBuiltInStyleNames.end());
    return names;
}

// Fallback colours the tests expect. The caret default is also the default selection; the second
// colour serves search and bracket highlights, and the gray one serves the gutter and multi-edit
// highlight.
const KRColor kDefaultCaret = KRColor::colorWithHue(214.0f / 360.0f, 0.73f, 0.95f, 1);
const KRColor kDefaultHighlight{1.0f, 0.9f, 0, 1};
const KRColor kDefaultGray{0.5f, 0.5f, 0.5f, 1};

// ---------------------------------------------------------------------------------------------------------
// Global colours

TEST(KRSyntaxThemeGlobalColorsTest, ReadsEveryKeyAndMakesCaretAndSelectionOpaque) {
    // One global entry, with no name, holding all ten keys. Caret and selection carry an alpha
    // part to show that it is dropped, while invisibles and multi-edit highlight keep theirs.
    const auto theme = themeFromJSON(R"({
        "name": "Harbour Night",
        "settings": [
            {"settings": {
                "background": "#1E1E2A", "foreground": "#D0D0D8", "caret": "#FFCC0080",
                "selection": "#33445566", "invisibles": "#40404020", "lineHighlight": "#2A2A3A",
                "searchHighlight": "#884400", "bracketHighlight": "#008844", "gutter": "#202030",
                "multiEditHighlight": "#445566AA"}}
        ]})");
    EXPECT_EQ(theme->name(), "Harbour Night");
    EXPECT_EQ(theme->backgroundColor(), hex("#1E1E2A"));
    EXPECT_EQ(theme->foregroundColor(), hex("#D0D0D8"));
    // "#FFCC0080" comes back as "#FFCC00": the alpha part is removed, which makes the caret
    // opaque.
    EXPECT_EQ(theme->caretColor(), hex("#FFCC00"));
    EXPECT_EQ(theme->selectionColor(), hex("#334455"));
    // Only caret and selection lose their alpha.
    EXPECT_EQ(theme->invisiblesColor(), hex("#40404020"));
    EXPECT_EQ(theme->lineHighlightColor(), hex("#2A2A3A"));
    EXPECT_EQ(theme->searchHighlightColor(), hex("#884400"));
    EXPECT_EQ(theme->bracketHighlightColor(), hex("#008844"));
    EXPECT_EQ(theme->gutterColor(), hex("#202030"));
    EXPECT_EQ(theme->multiEditHighlightColor(), hex("#445566AA"));
    // The dark flag follows the background read from this same entry.
    EXPECT_TRUE(theme->isDark());
}

// Only background is given, so every other key shows whether it has a default.
TEST(KRSyntaxThemeGlobalColorsTest, FillsMissingKeysWithDefaults) {
    const auto theme =
        themeFromJSON(R"({"name": "Paper", "settings": [{"settings": {"background": "#FFFFFF"}}]})");
    EXPECT_EQ(theme->backgroundColor(), hex("#FFFFFF"));
    EXPECT_EQ(theme->caretColor(), kDefaultCaret);
    // With no caret in the entry, the selection also gets the default caret colour.
    EXPECT_EQ(theme->selectionColor(), kDefaultCaret);
    EXPECT_EQ(theme->searchHighlightColor(), kDefaultHighlight);
    EXPECT_EQ(theme->bracketHighlightColor(), kDefaultHighlight);
    EXPECT_EQ(theme->gutterColor(), kDefaultGray);
    EXPECT_EQ(theme->multiEditHighlightColor(), kDefaultGray);
    // These have no default.
    EXPECT_EQ(theme->foregroundColor(), std::nullopt);
    EXPECT_EQ(theme->invisiblesColor(), std::nullopt);
    EXPECT_EQ(theme->lineHighlightColor(), std::nullopt);
}

// Within one entry, a missing selection takes that entry's caret after its alpha has been dropped:
// "#11223344" gives "#112233" for both.
TEST(KRSyntaxThemeGlobalColorsTest, SelectionDefaultsToTheThemesOwnCaret) {
    const auto theme = themeFromJSON(R"({"settings": [{"settings": {"caret": "#11223344"}}]})");
    EXPECT_EQ(theme->caretColor(), hex("#112233"));
    EXPECT_EQ(theme->selectionColor(), hex("#112233"));
}

// Defaults are applied only while a global entry is read. A theme whose entries all have names
// gets none of them and is not dark.
TEST(KRSyntaxThemeGlobalColorsTest, ThemeWithoutGlobalEntryHasNoColorsAtAll) {
    const auto theme =
        themeFromJSON(R"({"name": "Bare", "settings": [{"name": "Comment", "scope": "comment"}]})");
    // Checked in one loop because all ten accessors return an optional colour.
    for (const auto& color :
         {theme->backgroundColor(), theme->foregroundColor(), theme->caretColor(), theme->selectionColor(),
          theme->invisiblesColor(), theme->lineHighlightColor(), theme->searchHighlightColor(),
          theme->bracketHighlightColor(), theme->gutterColor(), theme->multiEditHighlightColor()})
        EXPECT_EQ(color, std::nullopt);
    EXPECT_FALSE(theme->isDark());
}

// Three global entries give nothing usable: an empty entry, a "settings" value that is text, and
// keys holding a number and an array. Each still triggers the defaults, while background stays
// absent.
TEST(KRSyntaxThemeGlobalColorsTest, GlobalEntryWithoutUsableSettingsStillGetsDefaults) {
    for (const char* json : {R"({"settings": [{}]})", R"({"settings": [{"settings": "#000000"}]})",
                             R"({"settings": [{"settings": {"background": 0, "caret": ["#000"]}}]})"}) {
        const auto theme = themeFromJSON(json);
        EXPECT_EQ(theme->backgroundColor(), std::nullopt) << json;
        EXPECT_EQ(theme->caretColor(), kDefaultCaret) << json;
        EXPECT_EQ(theme->selectionColor(), kDefaultCaret) << json;
        EXPECT_EQ(theme->gutterColor(), kDefaultGray) << json;
    }
}

// Global entries are read in order, and each overrides only the keys it holds with a valid colour.
// The named "Comment" entry between them is a style and does not touch the global foreground.
TEST(KRSyntaxThemeGlobalColorsTest, LaterEntriesWithoutNameWinForTheKeysTheyHold) {
    const auto theme = themeFromJSON(R"({"settings": [
        {"settings": {"background": "#101010", "foreground": "#E0E0E0", "caret": "#FF000080",
                      "gutter": "#303030"}},
        {"name": "Comment", "scope": "comment", "settings": {"foreground": "#777777"}},
        {"settings": {"background": "#202020", "selection": "#00FF00", "foreground": "#12345",
                      "invisibles": "#ABC"}}
    ]})");
    EXPECT_EQ(theme->backgroundColor(), hex("#202020"));
    EXPECT_EQ(theme->foregroundColor(), hex("#E0E0E0")); // the later value is malformed
    EXPECT_EQ(theme->caretColor(), hex("#FF0000"));
    EXPECT_EQ(theme->selectionColor(), hex("#00FF00"));
    // Three-digit colour text such as "#ABC" is accepted.
    EXPECT_EQ(theme->invisiblesColor(), hex("#ABC"));
    EXPECT_EQ(theme->gutterColor(), hex("#303030"));
    EXPECT_EQ(theme->searchHighlightColor(), kDefaultHighlight);
    // Only the named entry became one of the theme's own styles.
    EXPECT_EQ(styleNames(*theme), withBuiltIns({"Comment"}));
}

// The first global entry already filled the selection with the default caret colour, so a caret set by a
// later entry does not carry over to the selection.
TEST(KRSyntaxThemeGlobalColorsTest, DefaultsOfAnEarlierEntryCountAsSet) {
    const auto theme = themeFromJSON(R"({"settings": [
        {"settings": {"background": "#FFFFFF"}},
        {"settings": {"caret": "#102030", "gutter": "#ABCDEF"}}
    ]})");
    // The later entry's caret replaces the default caret set by the first entry.
    EXPECT_EQ(theme->caretColor(), hex("#102030"));
    EXPECT_EQ(theme->selectionColor(), kDefaultCaret);
    EXPECT_EQ(theme->gutterColor(), hex("#ABCDEF"));
}

// ---------------------------------------------------------------------------------------------------------
// Reading styles

TEST(KRSyntaxThemeStylesTest, SkipsEntriesThatAreNotDictionaries) {
    // Strings, numbers, null, booleans and arrays are skipped silently. Only dictionaries are
    // read: named ones become styles and unnamed ones hold global settings.
    const auto theme = themeFromJSON(R"({"name": "Mixed", "settings": [
        "comment", 42, null, true, ["string"],
        {"name": "Comment", "scope": "comment", "settings": {"foreground": "#888888"}},
        {"settings": {"background": "#000000"}},
        3.5,
        {"name": "String", "scope": "string", "settings": {"foreground": "#00AA00", "background": "#001100"}}
    ]})");
    EXPECT_EQ(styleNames(*theme), withBuiltIns({"Comment", "String"}));
    EXPECT_EQ(theme->backgroundColor(), hex("#000000"));
    const KRSyntaxStyle* string = styleNamed(*theme, "String");
    ASSERT_NE(string, nullptr);
    // Each style points back to the theme that owns it.
    EXPECT_EQ(string->theme(), theme.get());
    EXPECT_EQ(string->scopeSelector().scopeSelectorString(), "string");
    EXPECT_EQ(string->foregroundColor(), hex("#00AA00"));
    EXPECT_EQ(string->backgroundColor(), hex("#001100"));
    // With no fontStyle key the value is 0, the empty set of font style bits.
    EXPECT_EQ(string->fontStyle(), 0u);
}

// A theme with no settings array still gets exactly the four built-ins.
TEST(KRSyntaxThemeStylesTest, AppendsTheFourBuiltInStylesAfterTheThemesOwn) {
    const auto theme = themeFromJSON(R"({"name": "Only built-ins"})");
    ASSERT_EQ(styleNames(*theme), kBuiltInStyleNames);
    struct Expected {
        const char* selector;
        std::optional<KRColor> background, foreground;
        uint32_t fontStyle;
    };
    // Font style bits as used throughout this file are italic 1, bold 2 and underline 4; only the
    // separator has colours.
    const Expected expected[] = {{"markup.bold", std::nullopt, std::nullopt, 2},
                                 {"markup.italic", std::nullopt, std::nullopt, 1},
                                 {"markup.underline", std::nullopt, std::nullopt, 4},
                                 {"meta.separator", hex("#3467D1"), KRColor{1, 1, 1, 1}, 2}};
    // Indexes 0 to 3 work because the theme has no entries of its own, so the built-ins come
    // first.
    for (size_t i = 0; i < 4; ++i) {
        const KRSyntaxStyle& style = *theme->styles()[i];
        EXPECT_EQ(style.scopeSelector().scopeSelectorString(), expected[i].selector);
        EXPECT_EQ(style.backgroundColor(), expected[i].background) << style.name();
        EXPECT_EQ(style.foregroundColor(), expected[i].foreground) << style.name();
        EXPECT_EQ(style.fontStyle(), expected[i].fontStyle) << style.name();
        EXPECT_EQ(style.theme(), theme.get());
    }
}

// Each value of the wrong type is treated as if its key were missing.
TEST(KRSyntaxThemeStylesTest, ValuesOfTheWrongTypeCountAsAbsent) {
    const auto theme = themeFromJSON(R"({"name": 7, "settings": [
        {"name": "Odd", "scope": ["comment"], "settings": {"foreground": 12, "background": {}, "fontStyle": 3}},
        {"name": "No settings", "scope": "string"},
        {"name": "Settings not a dictionary", "scope": "string", "settings": ["bold"]},
        {"name": 5, "settings": {"background": "#000000"}}
    ]})");
    // A theme name that is not text reads as the empty string.
    EXPECT_EQ(theme->name(), "");
    // The entry whose name is the number 5 does not become a style.
    EXPECT_EQ(styleNames(*theme), withBuiltIns({"Odd", "No settings", "Settings not a dictionary"}));
    for (const char* name : {"Odd", "No settings", "Settings not a dictionary"}) {
        const KRSyntaxStyle* style = styleNamed(*theme, name);
        EXPECT_EQ(style->foregroundColor(), std::nullopt) << name;
        EXPECT_EQ(style->backgroundColor(), std::nullopt) << name;
        // "fontStyle": 3 is a number, not text, so no bits are set.
        EXPECT_EQ(style->fontStyle(), 0u) << name;
    }
    // Without a text "name" an entry holds global settings.
    EXPECT_EQ(theme->backgroundColor(), hex("#000000"));
    // A selector that is not text matches nothing.
    EXPECT_EQ(theme->bestStyleForScope(Path{"comment"}), nullptr);
}

// A dictionary, a text or a missing value under "settings" yields no entries. The result is the
// built-ins only, and with no global entry there is no default caret.
TEST(KRSyntaxThemeStylesTest, SettingsThatAreNotAnArrayGiveOnlyTheBuiltIns) {
    for (const char* json : {R"({"name": "x", "settings": {"name": "Comment", "scope": "comment"}})",
                             R"({"name": "x", "settings": "comment"})", R"({"name": "x"})"}) {
        const auto theme = themeFromJSON(json);
        EXPECT_EQ(styleNames(*theme), kBuiltInStyleNames) << json;
        EXPECT_EQ(theme->caretColor(), std::nullopt) << json;
    }
}

// One parameterised case: the JSON text placed after "fontStyle", and the bits it should give.
struct FontStyleCase {
    const char* fontStyleJSON; // the value of "fontStyle" as JSON, or nullptr for none
    uint32_t fontStyle;
};

// Printed by gtest to name a failing case, for example "\"bold\" -> 2".
std::ostream& operator<<(std::ostream& out, const FontStyleCase& c) {
    return out << (c.fontStyleJSON ? c.fontStyleJSON : "absent") << " -> " << c.fontStyle;
}

class KRSyntaxStyleFontStyleTest : public testing::TestWithParam<FontStyleCase> {};

TEST_P(KRSyntaxStyleFontStyleTest, ReadsTheWordsAnywhereIgnoringCase) {
    const FontStyleCase& c = GetParam();
    // nullptr leaves the settings dictionary empty so the key is absent; otherwise the raw JSON is
    // spliced in as the value.
    std::string settings = c.fontStyleJSON ? std::string(R"({"fontStyle": )") + c.fontStyleJSON + "}" : "{}";
    const auto theme =
        themeFromJSON(R"({"settings": [{"name": "S", "scope": "s", "settings": )" + settings + "}]}");
    EXPECT_EQ(styleNamed(*theme, "S")->fontStyle(), c.fontStyle) << settings;
}

// Words match regardless of case, in any order and with extra blanks. "boldface" still sets bold,
// split letters and "normal" set nothing, and the number 3 is ignored. For example, "underline
// italic BOLD" gives 4 + 1 + 2 = 7.
INSTANTIATE_TEST_SUITE_P(Words, KRSyntaxStyleFontStyleTest,
                         testing::Values(FontStyleCase{R"("Bold Italic")", 3},
                                         FontStyleCase{R"("underline")", 4}, FontStyleCase{R"("")", 0},
                                         FontStyleCase{nullptr, 0}, FontStyleCase{R"("ITALIC")", 1},
                                         FontStyleCase{R"("bold")", 2},
                                         FontStyleCase{R"("underline italic BOLD")", 7},
                                         FontStyleCase{R"("  Underline ")", 4},
                                         FontStyleCase{R"("boldface")", 2}, FontStyleCase{R"("normal")", 0},
                                         FontStyleCase{R"("b o l d")", 0}, FontStyleCase{"3", 0}));

// ---------------------------------------------------------------------------------------------------------
// Best style for a scope path

// Selectors of a small theme with the usual kinds of entries; "Cache probe" logs each time it is scored
// (an empty alternative), which tells how often the styles were scored.
constexpr const char* kRankingTheme = R"json({"name": "Ranking", "settings": [
    {"settings": {"background": "#FAFAFA", "foreground": "#202020"}},
    {"name": "Comment", "scope": "comment", "settings": {"foreground": "#6A737D", "fontStyle": "italic"}},
    {"name": "String", "scope": "string", "settings": {"foreground": "#22863A"}},
    {"name": "Double string", "scope": "string.quoted.double", "settings": {"foreground": "#032F62"}},
    {"name": "Embedded string", "scope": "source.js string", "settings": {"background": "#F0FFF0"}},
    {"name": "Keyword", "scope": "keyword, storage", "settings": {"foreground": "#D73A49", "fontStyle": "bold"}},
    {"name": "Storage", "scope": "storage", "settings": {"foreground": "#FF0000"}},
    {"name": "Source JS", "scope": "source.js - comment", "settings": {"foreground": "#24292E"}},
    {"name": "Markdown bold", "scope": "markup.bold", "settings": {"fontStyle": "bold underline"}},
    {"name": "Heading", "scope": "text.html.markdown markup.heading", "settings": {"fontStyle": "bold"}},
    {"name": "Not PHP text", "scope": "source.php - (comment | string)", "settings": {"foreground": "#000080"}},
    {"name": "Cache probe", "scope": "cache.probe,,probe.cache", "settings": {}},
    {"name": "No scope", "settings": {"foreground": "#FF00FF"}}
]})json";

// Case for the ranking tests: a scope path from the outermost to the innermost scope, and the name
// of the style expected to win.
struct RankingCase {
    Path path;
    const char* best; // nullptr: no style
};

// Prints the path joined by blanks, for example "(source.js comment.block.js) -> Comment".
std::ostream& operator<<(std::ostream& out, const RankingCase& c) {
    out << "(";
    for (size_t i = 0; i < c.path.size(); ++i)
        out << (i ? " " : "") << c.path[i];
    return out << ") -> " << (c.best ? c.best : "none");
}

// The cases cover exclusions, descendant chains, prefix length, word boundaries, ties, built-ins,
// unmatched paths, the empty path and empty scope names. They also feed the cache and thread
// tests, so each expectation must hold in any order of lookups.
const std::vector<RankingCase> kRankingCases = {
    {{"source.js", "comment.line.double-slash.js"}, "Comment"},
    // The exclusion keeps "Source JS" off comments even without a comment style.
    {{"source.js", "comment.block.js"}, "Comment"},
    {{"source.js", "meta.function.js"}, "Source JS"},
    {{"source.js"}, "Source JS"},
    // The descendant chain beats the bare name; a longer prefix beats both.
    {{"source.js", "string.quoted.single.js"}, "Embedded string"},
    {{"source.python", "string.quoted.single.python"}, "String"},
    {{"source.python", "string.quoted.double.python"}, "Double string"},
    {{"source.js", "string.quoted.double.js"}, "Double string"},
    // "string" must not match "stringy"; the path still matches "Source JS" further out.
    {{"source.js", "stringy"}, "Source JS"},
    // Equal scores: the earlier entry wins; the theme's own style wins over the built-in one.
    {{"source.js", "meta.class.js", "storage.type.js"}, "Keyword"},
    {{"text.html.markdown", "markup.bold.markdown"}, "Markdown bold"},
    {{"markup.bold"}, "Markdown bold"},
    {{"text.html.markdown", "markup.italic.markdown"}, "Style: Italic"},
    {{"text.html.markdown", "markup.underline.link.markdown"}, "Style: Underline"},
    {{"source.js", "meta.separator"}, "Style: Separator"},
    {{"text.html.markdown", "markup.heading.1.markdown"}, "Heading"},
    {{"text.plain", "markup.heading.1.markdown"}, nullptr},
    {{"source.php"}, "Not PHP text"},
    {{"source.php", "string.quoted.php"}, "String"},
    {{"source.php", "meta.embedded.php"}, "Not PHP text"},
    {{"cache.probe"}, "Cache probe"},
    {{"source.rust", "entity.name.function.rust"}, nullptr},
    {{}, nullptr},
    {{"", ""}, nullptr},
};

class KRSyntaxThemeBestStyleTest : public testing::TestWithParam<RankingCase> {};

TEST_P(KRSyntaxThemeBestStyleTest, PicksTheFirstOfTheBestScores) {
    // Captures log lines from here on, so the second lookup can be checked for new scoring output.
    KRCapturedLog log;
    const auto theme = themeFromJSON(kRankingTheme);
    const RankingCase& c = GetParam();
    const KRSyntaxStyle* best = theme->bestStyleForScope(c.path);
    // Names are compared first so that a failure prints readable names; the pointer check then
    // confirms it is that exact style object.
    EXPECT_EQ(best ? best->name() : "no style", c.best ? c.best : "no style") << c;
    EXPECT_EQ(best, c.best ? styleNamed(*theme, c.best) : nullptr) << c;
    // Asked again: the same answer, and the styles are not scored again.
    const size_t linesAfterFirstCall = log.lines().size();
    EXPECT_EQ(theme->bestStyleForScope(c.path), best) << c;
    EXPECT_EQ(log.lines().size(), linesAfterFirstCall) << c;
}

// Each entry of kRankingCases becomes its own test with a new theme.
INSTANTIATE_TEST_SUITE_P(Paths, KRSyntaxThemeBestStyleTest, testing::ValuesIn(kRankingCases));

TEST(KRSyntaxThemeBestStyleCacheTest, ScoresEachDistinctPathOnce) {
    KRCapturedLog log;
    const auto theme = themeFromJSON(kRankingTheme);
    // Counts only the line logged for the empty alternative in "Cache probe", so other log output
    // does not change the count.
    const auto scorings = [&] {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Error in scope string: 'cache.probe,,probe.cache'") != std::string::npos;
        });
    };
    const Path matched = {"source.js", "string.quoted.double.js"};
    const Path unmatched = {"source.rust", "entity.name.function.rust"};

    const KRSyntaxStyle* first = theme->bestStyleForScope(matched);
    ASSERT_NE(first, nullptr);
    const auto afterFirst = scorings();
    // The first path causes at least one scoring; the exact number is not fixed here.
    EXPECT_GE(afterFirst, 1);
    EXPECT_EQ(theme->bestStyleForScope(matched), first);
    EXPECT_EQ(theme->bestStyleForScope(unmatched), nullptr);
    const auto afterUnmatched = scorings();
    // A new two-scope path adds exactly one scoring line, and repeating either path adds none.
    EXPECT_EQ(afterUnmatched, afterFirst + 1);
    EXPECT_EQ(theme->bestStyleForScope(unmatched), nullptr);
    EXPECT_EQ(theme->bestStyleForScope(matched), first);
    EXPECT_EQ(scorings(), afterUnmatched);
}

// The cache is a tree: a path that is a prefix of an earlier one, or continues it, has its own answer.
TEST(KRSyntaxThemeBestStyleCacheTest, AnswersStayCorrectInAnyOrderOfQuestions) {
    KRCapturedLog log;
    const auto theme = themeFromJSON(kRankingTheme);
    // A copy is made because shuffling must not reorder the shared case list used by the other
    // tests.
    std::vector<RankingCase> cases = kRankingCases;
    // A fixed seed makes the orders repeat from run to run.
    std::mt19937 random(5);
    for (int round = 0; round < 3; ++round) {
        std::shuffle(cases.begin(), cases.end(), random);
        for (const RankingCase& c : cases)
            EXPECT_EQ(theme->bestStyleForScope(c.path), c.best ? styleNamed(*theme, c.best) : nullptr) << c;
    }
    // A path that continues a cached one gets its own answer, and the shorter path asked
    // afterwards still gets its own.
    EXPECT_EQ(theme->bestStyleForScope(Path{"source.js", "meta.function.js", "comment.line.js"}),
              styleNamed(*theme, "Comment"));
    EXPECT_EQ(theme->bestStyleForScope(Path{"source.js", "meta.function.js"}),
              styleNamed(*theme, "Source JS"));
}

TEST(KRSyntaxThemeBestStyleCacheTest, ConcurrentQuestionsGetTheSameAnswers) {
    KRCapturedLog log;
    const auto theme = themeFromJSON(kRankingTheme);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Six threads share one theme, and each makes 400 lookups chosen by its own seeded generator.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int i = 0; i < 400; ++i) {
                const RankingCase& c = kRankingCases[random() % kRankingCases.size()];
                // Mismatches are counted in an atomic rather than asserted inside the thread, and
                // are checked once after all threads have joined.
                if (theme->bestStyleForScope(c.path) != (c.best ? styleNamed(*theme, c.best) : nullptr))
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Dark test

TEST(KRSyntaxThemeDarkTest, FollowsTheBackgroundColor) {
    struct Case {
        const char* settings;
        bool dark;
    };
    // A theme with only a foreground has no background and is not dark. "#3333" as a background is
    // expected not to count as dark.
    for (const Case& c :
         {Case{R"({"background": "#FFFFFF"})", false}, Case{R"({"background": "#333333"})", true},
          Case{R"({"foreground": "#FFFFFF"})", false}, Case{R"({"background": "#3333"})", false},
          Case{R"({"background": "#000000", "foreground": "#FFFFFF"})", true}}) {
        const auto theme = themeFromJSON(std::string(R"({"settings": [{"settings": )") + c.settings + "}]}");
        EXPECT_EQ(theme->isDark(), c.dark) << c.settings;
    }
    // 0.2 = #333333
    EXPECT_TRUE(KRSyntaxTheme::isDarkColor(KRColor{0.2f, 0.2f, 0.2f, 1}));
}

// ---------------------------------------------------------------------------------------------------------
// Fonts and attribute maps

constexpr const char* kAttributesTheme = R"({"name": "Attributes", "settings": [
    {"settings": {"background": "#FFFFFF", "foreground": "#111111"}},
    {"name": "Plain", "scope": "plain", "settings": {"foreground": "#000001"}},
    {"name": "Italic", "scope": "italic", "settings": {"fontStyle": "italic"}},
    {"name": "Bold", "scope": "bold", "settings": {"fontStyle": "bold"}},
    {"name": "Bold italic", "scope": "bolditalic", "settings": {"fontStyle": "bold italic"}},
    {"name": "Underline", "scope": "underline", "settings": {"fontStyle": "underline", "background": "#FFFF00"}},
    {"name": "Italic underline", "scope": "iu", "settings": {"fontStyle": "italic underline"}},
    {"name": "Bold underline", "scope": "bu", "settings": {"fontStyle": "bold underline"}},
    {"name": "Everything", "scope": "all", "settings": {"fontStyle": "bold italic underline"}}
]})";

// Expected font for an installed face. The last field is false here and true in synthesized();
// that is the only difference between the two helpers.
KRFontDescriptor face(const char* name, float size, KRFontVariant variant) {
    return {name, size, variant, false};
}
// Expected font derived from the named face for the given variant, with the synthesized field set.
KRFontDescriptor synthesized(const char* name, float size, KRFontVariant variant) {
    return {name, size, variant, true};
}

// Fixture that gives each test a fresh font provider and a fresh theme from kAttributesTheme. No
// fonts are set until a test calls setDejaVu or one of the setters.
class KRSyntaxThemeFontsTest : public testing::Test {
protected:
    // Names all four faces explicitly, so none of them is synthesized.
    void setDejaVu(float size = 12) {
        theme->setNormalFontName(fontSystem, "DejaVuSansMono", "DejaVuSansMono-Oblique",
                                 "DejaVuSansMono-Bold", "DejaVuSansMono-BoldOblique", size);
    }

    KRFixedPitchFontMetricsProvider fontSystem;
    std::unique_ptr<KRSyntaxTheme> theme = themeFromJSON(kAttributesTheme);
};

TEST_F(KRSyntaxThemeFontsTest, NamedFacesFillTheFourFonts) {
    setDejaVu(12);
    EXPECT_EQ(theme->normalFont(), face("DejaVuSansMono", 12, KRFontVariant::regular));
    EXPECT_EQ(theme->italicFont(), face("DejaVuSansMono-Oblique", 12, KRFontVariant::italic));
    EXPECT_EQ(theme->boldFont(), face("DejaVuSansMono-Bold", 12, KRFontVariant::bold));
    EXPECT_EQ(theme->boldItalicFont(), face("DejaVuSansMono-BoldOblique", 12, KRFontVariant::boldItalic));
}

TEST_F(KRSyntaxThemeFontsTest, VariantsWithoutNameAreSynthesizedFromTheNormalFont) {
    // nullopt and the empty string both count as no name for a variant.
    theme->setNormalFontName(fontSystem, "Inconsolata", std::nullopt, "Inconsolata-Bold", "", 14);
    EXPECT_EQ(theme->normalFont(), face("Inconsolata", 14, KRFontVariant::regular));
    EXPECT_EQ(theme->italicFont(), synthesized("Inconsolata", 14, KRFontVariant::italic));
    EXPECT_EQ(theme->boldFont(), face("Inconsolata-Bold", 14, KRFontVariant::bold));
    EXPECT_EQ(theme->boldItalicFont(), synthesized("Inconsolata", 14, KRFontVariant::boldItalic));

    // setFontName names only the normal face, so the other three variants are synthesized from it.
    theme->setFontName(fontSystem, "Monofur", 10);
    EXPECT_EQ(theme->normalFont(), face("Monofur", 10, KRFontVariant::regular));
    EXPECT_EQ(theme->italicFont(), synthesized("Monofur", 10, KRFontVariant::italic));
    EXPECT_EQ(theme->boldFont(), synthesized("Monofur", 10, KRFontVariant::bold));
    EXPECT_EQ(theme->boldItalicFont(), synthesized("Monofur", 10, KRFontVariant::boldItalic));
}

TEST_F(KRSyntaxThemeFontsTest, MissingNormalFaceFallsBackToCourier) {
    fontSystem.removeFace("LuxiMono");
    // The requested face was removed from the provider just before, so the theme must fall back.
    theme->setFontName(fontSystem, "LuxiMono", 11);
    EXPECT_EQ(theme->normalFont(), face("CourierNewPSMT", 11, KRFontVariant::regular));
    EXPECT_EQ(theme->boldFont(), synthesized("CourierNewPSMT", 11, KRFontVariant::bold));

    // Giving no name at all also falls back to the Courier face.
    theme->setFontName(fontSystem, std::nullopt, 9);
    EXPECT_EQ(theme->normalFont(), face("CourierNewPSMT", 9, KRFontVariant::regular));

    // Without Courier either there is no font, and styles and the theme go without one.
    fontSystem.removeFace("CourierNewPSMT");
    theme->setFontName(fontSystem, "LuxiMono", 11);
    EXPECT_EQ(theme->normalFont(), std::nullopt);
    EXPECT_EQ(theme->italicFont(), std::nullopt);
    // Attribute maps are rebuilt without a font rather than failing.
    EXPECT_EQ(theme->attributedStringAttributes()->font, std::nullopt);
    EXPECT_EQ(styleNamed(*theme, "Bold")->attributedStringAttributes()->font, std::nullopt);
}

TEST_F(KRSyntaxThemeFontsTest, VariantsTheSystemLacksStayAbsent) {
    // Two kinds of gap are set up: the provider will not synthesize Monofur italic, and a named
    // oblique face is no longer installed.
    fontSystem.removeVariant("Monofur", KRFontVariant::italic);
    fontSystem.removeFace("LuxiMono-Oblique");
    theme->setNormalFontName(fontSystem, "Monofur", std::nullopt, std::nullopt, std::nullopt, 12);
    EXPECT_EQ(theme->italicFont(), std::nullopt);
    // Bold can still be synthesized, since only the italic variant was removed.
    EXPECT_EQ(theme->boldFont(), synthesized("Monofur", 12, KRFontVariant::bold));

    // A named face that is not installed is not replaced by a synthesized one.
    theme->setNormalFontName(fontSystem, "LuxiMono", "LuxiMono-Oblique", "LuxiMono-Bold", std::nullopt, 12);
    EXPECT_EQ(theme->italicFont(), std::nullopt);
    EXPECT_EQ(theme->boldFont(), face("LuxiMono-Bold", 12, KRFontVariant::bold));

    // The italic style then sets no font, and laid over the theme's attributes it keeps the normal font.
    const auto italic = styleNamed(*theme, "Italic")->attributedStringAttributes();
    EXPECT_EQ(italic->font, std::nullopt);
    // overlaidWith keeps the base font wherever the overlay has none.
    EXPECT_EQ(theme->attributedStringAttributes()->overlaidWith(*italic).font,
              face("LuxiMono", 12, KRFontVariant::regular));
}

TEST_F(KRSyntaxThemeFontsTest, ThemeAndGutterAttributes) {
    // Before any font is set, the theme's map has no font but already carries the foreground and
    // ligature 0.
    const auto before = theme->attributedStringAttributes();
    EXPECT_EQ(before->font, std::nullopt);
    EXPECT_EQ(before->foregroundColor, hex("#111111"));
    EXPECT_EQ(before->ligature, 0);

    setDejaVu(15);
    const auto text = theme->attributedStringAttributes();
    KRTextAttributes expected;
    expected.font = face("DejaVuSansMono", 15, KRFontVariant::regular);
    expected.foregroundColor = hex("#111111");
    expected.ligature = 0;
    EXPECT_EQ(*text, expected);

    const auto gutter = theme->attributedStringAttributesForGutter();
    // The gutter map equals the text map with the point size scaled by 0.8: 15 × 0.8 = 12.
    expected.font->pointSize = 15 * 0.8f;
    EXPECT_EQ(*gutter, expected);

    // A theme with no foreground leaves the colour absent in both maps; the gutter map still sets
    // ligature 0.
    const auto bare = themeFromJSON(R"({"settings": [{"settings": {"background": "#000000"}}]})");
    EXPECT_EQ(bare->attributedStringAttributes()->foregroundColor, std::nullopt);
    EXPECT_EQ(bare->attributedStringAttributesForGutter()->foregroundColor, std::nullopt);
    EXPECT_EQ(bare->attributedStringAttributesForGutter()->ligature, 0);
}

// Case holding a style name, the theme font variant its attributes should carry, and whether it
// underlines.
struct StyleAttributesCase {
    const char* style;
    std::optional<KRFontVariant> font; // the theme font the style sets, if any
    bool underline;
};

std::ostream& operator<<(std::ostream& out, const StyleAttributesCase& c) {
    return out << c.style;
}

// Combines the fonts fixture with a parameter, so each case gets its own theme and provider.
class KRSyntaxStyleAttributesTest : public KRSyntaxThemeFontsTest,
                                    public testing::WithParamInterface<StyleAttributesCase> {};

TEST_P(KRSyntaxStyleAttributesTest, HoldOnlyWhatTheStyleChanges) {
    const StyleAttributesCase& c = GetParam();
    setDejaVu(12);
    const KRSyntaxStyle* style = styleNamed(*theme, c.style);
    ASSERT_NE(style, nullptr);
    const auto attributes = style->attributedStringAttributes();

    KRTextAttributes expected;
    expected.foregroundColor = style->foregroundColor();
    expected.backgroundColor = style->backgroundColor();
    // The expected font is taken from the theme's own font set rather than built here, so the test
    // checks that styles reuse the theme's fonts.
    if (c.font) {
        const auto fonts = theme->fonts();
        switch (*c.font) {
        case KRFontVariant::regular:
            break;
        case KRFontVariant::italic:
            expected.font = fonts->italicFont;
            break;
        case KRFontVariant::bold:
            expected.font = fonts->boldFont;
            break;
        case KRFontVariant::boldItalic:
            expected.font = fonts->boldItalicFont;
            break;
        }
        ASSERT_TRUE(expected.font);
        EXPECT_EQ(expected.font->variant, *c.font);
    }
    // Underline is expected as style 1.
    if (c.underline) expected.underlineStyle = 1;
    EXPECT_EQ(*attributes, expected) << c.style;
    // Style maps leave ligature unset, so the theme's 0 survives an overlay.
    EXPECT_EQ(attributes->ligature, std::nullopt);
    // Pointer equality shows that a second call returns the same map.
    EXPECT_EQ(style->attributedStringAttributes(), attributes) << "built once and shared";
}

// "Plain" and "Underline" set no font. "Style: Separator" is a built-in whose bold bit gives it
// the bold font.
INSTANTIATE_TEST_SUITE_P(FontStyles, KRSyntaxStyleAttributesTest,
                         testing::Values(StyleAttributesCase{"Plain", std::nullopt, false},
                                         StyleAttributesCase{"Italic", KRFontVariant::italic, false},
                                         StyleAttributesCase{"Bold", KRFontVariant::bold, false},
                                         StyleAttributesCase{"Bold italic", KRFontVariant::boldItalic, false},
                                         StyleAttributesCase{"Underline", std::nullopt, true},
                                         StyleAttributesCase{"Italic underline", KRFontVariant::italic, true},
                                         StyleAttributesCase{"Bold underline", KRFontVariant::bold, true},
                                         StyleAttributesCase{"Everything", KRFontVariant::boldItalic, true},
                                         StyleAttributesCase{"Style: Separator", KRFontVariant::bold,
                                                             false}));

TEST_F(KRSyntaxThemeFontsTest, StyleAttributesCarryTheBackgroundKeyAndLayOverTheThemes) {
    setDejaVu(12);
    const auto underline = styleNamed(*theme, "Underline")->attributedStringAttributes();
    EXPECT_EQ(underline->backgroundColor, hex("#FFFF00"));
    // Lays the "Everything" style over the theme's map. Font and underline come from the style;
    // foreground and ligature come from the theme because the style sets neither.
    const KRTextAttributes combined = theme->attributedStringAttributes()->overlaidWith(
        *styleNamed(*theme, "Everything")->attributedStringAttributes());
    EXPECT_EQ(combined.font, face("DejaVuSansMono-BoldOblique", 12, KRFontVariant::boldItalic));
    EXPECT_EQ(combined.foregroundColor, hex("#111111"));
    EXPECT_EQ(combined.ligature, 0);
    EXPECT_EQ(combined.underlineStyle, 1);
}

TEST_F(KRSyntaxThemeFontsTest, ChangingFontsRebuildsEveryAttributeMap) {
    setDejaVu(12);
    const auto text = theme->attributedStringAttributes();
    const auto gutter = theme->attributedStringAttributesForGutter();
    const auto bold = styleNamed(*theme, "Bold")->attributedStringAttributes();

    // The new font names no variants, so the style's bold font becomes synthesized.
    theme->setFontName(fontSystem, "SourceCodePro-Regular", 16);
    EXPECT_EQ(theme->attributedStringAttributes()->font,
              face("SourceCodePro-Regular", 16, KRFontVariant::regular));
    // 16 × 0.8 = 12.8.
    EXPECT_EQ(theme->attributedStringAttributesForGutter()->font->pointSize, 16 * 0.8f);
    EXPECT_EQ(styleNamed(*theme, "Bold")->attributedStringAttributes()->font,
              synthesized("SourceCodePro-Regular", 16, KRFontVariant::bold));
    // Maps handed out before stay valid for whoever holds them.
    EXPECT_EQ(bold->font, face("DejaVuSansMono-Bold", 12, KRFontVariant::bold));
    EXPECT_EQ(text->font->faceName, "DejaVuSansMono");
    EXPECT_EQ(gutter->font->pointSize, 12 * 0.8f);

    // releaseFonts drops the fonts and the maps built from them.
    theme->releaseFonts();
    EXPECT_EQ(theme->normalFont(), std::nullopt);
    EXPECT_EQ(theme->boldItalicFont(), std::nullopt);
    EXPECT_EQ(theme->attributedStringAttributes()->font, std::nullopt);
    EXPECT_EQ(styleNamed(*theme, "Bold")->attributedStringAttributes()->font, std::nullopt);
}

TEST_F(KRSyntaxThemeFontsTest, CharacterAndTabSizeDropOnlyTheThemesMapsAndOnlyWhenChanged) {
    setDejaVu(12);
    // The tab size starts at 4.
    EXPECT_EQ(theme->tabSize(), 4u);
    const KRSyntaxStyle* bold = styleNamed(*theme, "Bold");
    const auto styleMap = bold->attributedStringAttributes();
    const KRSyntaxStyle* best = theme->bestStyleForScope(Path{"bold"});

    theme->setCharacterSize({7, 15});
    auto text = theme->attributedStringAttributes();
    auto gutter = theme->attributedStringAttributesForGutter();
    // Setting the same character size and tab size again must keep the maps that were just built.
    theme->setCharacterSize({7, 15});
    theme->setTabSize(4);
    EXPECT_EQ(theme->attributedStringAttributes(), text);
    EXPECT_EQ(theme->attributedStringAttributesForGutter(), gutter);

    // Changing the width rebuilds both of the theme's maps.
    theme->setCharacterSize({8, 15});
    EXPECT_NE(theme->attributedStringAttributes(), text);
    EXPECT_NE(theme->attributedStringAttributesForGutter(), gutter);
    EXPECT_EQ(theme->characterSize(), (KRSize{8, 15}));

    text = theme->attributedStringAttributes();
    // A change of tab size rebuilds the text map.
    theme->setTabSize(2);
    EXPECT_NE(theme->attributedStringAttributes(), text);
    EXPECT_EQ(theme->tabSize(), 2u);

    // Style maps and the best-style cache remain the same objects after these changes.
    EXPECT_EQ(bold->attributedStringAttributes(), styleMap);
    EXPECT_EQ(theme->bestStyleForScope(Path{"bold"}), best);
}

TEST_F(KRSyntaxThemeFontsTest, MeasuresTheCharacterSizeOfTheNormalFont) {
    EXPECT_EQ(theme->measureCharacterSize(fontSystem), (KRSize{0, 0})) << "no font yet: unchanged";
    // A provider that takes width and line height as fractions of the point size. At 13 points
    // that gives 0.6 × 13 = 7.8 wide and 1.2 × 13 = 15.6 high.
    KRFixedPitchFontMetricsProvider metrics(0.6f, 1.2f);
    theme->setFontName(metrics, "DejaVuSansMono", 13);
    const KRSize size = theme->measureCharacterSize(metrics);
    EXPECT_FLOAT_EQ(size.width, 0.6f * 13);
    EXPECT_EQ(size.height, 16); // 15.6 raised to the next whole number
    // Measuring also stores the result as the theme's character size.
    EXPECT_EQ(theme->characterSize(), size);
}

// While one thread changes fonts, others build attribute maps; after the last change no map may be left
// over from an earlier font.
TEST_F(KRSyntaxThemeFontsTest, NoStaleAttributeMapSurvivesConcurrentFontChanges) {
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    // Three readers pick random styles and build style maps, the theme map and a lookup while the
    // loop below changes fonts.
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            std::mt19937 random(t);
            while (!done.load()) {
                const auto& style = theme->styles()[random() % theme->styles().size()];
                (void)style->attributedStringAttributes();
                (void)theme->attributedStringAttributes();
                (void)theme->bestStyleForScope(Path{"source", style->name()});
            }
        });
    }
    // The last change, i = 200, is even, so Inconsolata at 200 points is what must remain.
    for (int i = 1; i <= 200; ++i)
        theme->setFontName(fontSystem, i % 2 ? "Monofur" : "Inconsolata", static_cast<float>(i));
    done = true;
    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ(theme->attributedStringAttributes()->font, face("Inconsolata", 200, KRFontVariant::regular));
    for (const auto& style : theme->styles()) {
        const auto font = style->attributedStringAttributes()->font;
        // Styles without a font style bit carry no font and are skipped.
        if (!font) continue;
        EXPECT_EQ(font->faceName, "Inconsolata") << style->name();
        EXPECT_EQ(font->pointSize, 200) << style->name();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Paragraph style

struct ParagraphCase {
    // The line's leading blanks and tabs set the indentation. textRectWidth is the wrapping width,
    // and headIndent is the expected indent of wrapped lines.
    std::u16string line;
    unsigned tabSize;
    float characterWidth;
    float textRectWidth;
    bool indentWrappedLines;
    float headIndent;
};

// Prints tabs as \t and non-ASCII units as '?', so a failing case prints as readable text.
std::ostream& operator<<(std::ostream& out, const ParagraphCase& c) {
    out << "'";
    for (char16_t unit : c.line)
        out << (unit == u'\t' ? "\\t" : unit < 0x80 ? std::string(1, static_cast<char>(unit)) : "?");
    return out << "' tab " << c.tabSize << " character " << c.characterWidth << " width " << c.textRectWidth
               << (c.indentWrappedLines ? " indented" : "") << " -> " << c.headIndent;
}

class KRSyntaxThemeParagraphStyleTest : public testing::TestWithParam<ParagraphCase> {};

TEST_P(KRSyntaxThemeParagraphStyleTest, IndentsWrappedLinesOneTabDeeper) {
    const ParagraphCase& c = GetParam();
    // An empty dictionary gives a theme with no colours; this test sets only the tab size and the
    // character size.
    KRSyntaxTheme theme(KRValue::Dictionary{});
    theme.setTabSize(c.tabSize);
    theme.setCharacterSize({c.characterWidth, 17});
    // Worked example: "\t\tx" with tab size 4 reaches column 8, one more tab makes 12 columns, and
    // 12 × 8 = 96.
    const KRParagraphStyle style =
        theme.createParagraphStyleForString(c.line, c.textRectWidth, c.indentWrappedLines);
    EXPECT_FLOAT_EQ(style.headIndent, c.headIndent) << c;
}

// A width of 0 or less sets no limit. The positive widths fit a limit of the width less ten
// characters: 150 − 80 = 70 gives 70, 176 − 80 = 96 leaves 96, and 50 − 80 falls below zero and
// gives 0. Without indentWrappedLines the indent is 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, KRSyntaxThemeParagraphStyleTest,
    testing::Values(ParagraphCase{u"\t\tx", 4, 8, 176, true, 96},
                    ParagraphCase{u"\t\tx", 4, 8, 1000, true, 96},
                    ParagraphCase{u"\t\tx", 4, 8, 150, true, 70}, ParagraphCase{u"\t\tx", 4, 8, 0, true, 96},
                    ParagraphCase{u"\t\tx", 4, 8, -5, true, 96}, ParagraphCase{u"\t\tx", 4, 8, 176, false, 0},
                    ParagraphCase{u"  \tx", 4, 8, 0, true, 64},     // 2 blanks, tab to column 4, + 4
                    ParagraphCase{u" \t \tx", 3, 5, 0, true, 45},   // 1, 3, 4, 6, + 3
                    ParagraphCase{u"   ", 4, 10, 0, true, 70},      // blanks only
                    ParagraphCase{u"", 4, 8, 0, true, 32},          // one tab deeper than nothing
                    ParagraphCase{u"x\t\t", 4, 8, 0, true, 32},     // indentation ends at the first other
                    ParagraphCase{u"\u3000\tx", 4, 8, 0, true, 32}, // only blank and tab count
                    ParagraphCase{u"\t\tx", 8, 7, 0, true, 168},    // (16 + 8) × 7
                    ParagraphCase{u"\t\tx", 4, 8, 50, true, 0},     // narrower than ten characters
                    ParagraphCase{u"\t\tx", 0, 8, 0, true, 24}));   // tab size 0 is taken as 1

TEST(KRSyntaxThemeParagraphStyleSettingsTest, HasTheSixSettings) {
    KRSyntaxTheme theme(KRValue::Dictionary{});
    theme.setCharacterSize({7.5f, 16});
    theme.setTabSize(3);
    const KRParagraphStyle style = theme.createParagraphStyleForString(u"  x", 500, true);
    EXPECT_EQ(style.alignment, KRTextAlignment::left);
    // The tab interval is the tab size times the character width: 3 × 7.5 = 22.5.
    EXPECT_FLOAT_EQ(style.defaultTabInterval, 22.5f);
    EXPECT_TRUE(style.tabStops.empty());
    // "  x" has 2 blanks plus one tab of 3, giving 5 columns × 7.5 = 37.5; the width of 500 does
    // not limit it.
    EXPECT_FLOAT_EQ(style.headIndent, 37.5f);
    EXPECT_EQ(style.baseWritingDirection, KRWritingDirection::leftToRight);
    EXPECT_EQ(style.lineBreakMode, KRLineBreakMode::wordWrapping);

    EXPECT_EQ(theme.tabSize(), 3u);
    // Tab size 0 is stored as 1, so the interval equals one character width, 7.5.
    theme.setTabSize(0);
    EXPECT_EQ(theme.tabSize(), 1u);
    EXPECT_FLOAT_EQ(theme.createParagraphStyleForString(u"x", 0, false).defaultTabInterval, 7.5f);
}

} // namespace
