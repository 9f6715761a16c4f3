// The converters on their own: colours, file types, bundle identity and the mapping of a published theme's
// colours and token rules.
#include "KRDeterministicUUID.h"
#include "KRGrammarBundleConverter.h"
#include "KRGrammarFileTypes.h"
#include "KRThemeConverter.h"

#include "foundation/KRJSON.h"

#include <gtest/gtest.h>

#include <regex>

namespace kr {
namespace {

// Parses JSON text for the tests; on a parse error it fails the current test with the parser's
// message and the text, and returns a default KRValue so that the caller's own checks fail as
// well.
KRValue json(std::string_view text) {
    KRError error;
    std::optional<KRValue> value = KRJSON::read(text, &error);
    EXPECT_TRUE(value) << error.description << "\n" << text;
    return value.value_or(KRValue());
}

TEST(KRThemeConverterTest, ColoursAreNormalisedOrRefused) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"#abc", "#AABBCC"},      {"#abcd", "#AABBCCDD"},        {"#a1b2c3", "#A1B2C3"},
        {"#a1b2c3ff", "#A1B2C3"}, {"#A1B2C380", "#A1B2C380"},    {"", std::nullopt},
        {"a1b2c3", std::nullopt}, {"#a1b2c", std::nullopt},      {"#ggg", std::nullopt},
        {"red", std::nullopt},    {"#a1b2c3d4e5", std::nullopt},
    };
    // Three- and four-digit forms have each digit doubled, the output is upper case, a full alpha
    // of ff is dropped while other alpha stays, and anything without #, with a digit count other
    // than 3, 4, 6 or 8, or with non-hex digits is refused.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(KRThemeConverter::normalizedColor(input), expected) << input;
    // blended lays a colour with alpha over a background: red at alpha 0x80 over blue gives
    // FF×128/255 = 0x80 red and FF×127/255 = 0x7F blue; an opaque colour comes back unchanged.
    EXPECT_EQ(KRThemeConverter::blended("#FF000080", "#0000FF"), "#80007F");
    EXPECT_EQ(KRThemeConverter::blended("#123456", "#FFFFFF"), "#123456");
}

TEST(KRThemeConverterTest, EditorColoursAndTokenRulesBecomeTheGlobalEntryAndStyles) {
    KRValue source = json(R"({
        "name": "tide", "type": "dark",
        "colors": {"editor.background": "#102030", "editor.foreground": "#e0e0e0",
                   "editor.selectionBackground": "#ffffff40", "editorCursor.foreground": "#fff",
                   "editor.lineHighlightBackground": "#ffffff10", "editorLineNumber.foreground": "#808080",
                   "editor.findMatchHighlightBackground": "#ff0", "editorWhitespace.foreground": "#333"},
        "tokenColors": [
            {"settings": {"foreground": "#111111", "background": "#222222"}},
            {"name": "Comments", "scope": ["comment", "punctuation.definition.comment"],
             "settings": {"foreground": "#6a9955", "fontStyle": "italic"}},
            {"scope": "string, string.quoted", "settings": {"foreground": "#CE9178"}},
            {"scope": "keyword", "settings": {}},
            {"scope": "entity", "settings": "#ffffff"},
            {"scope": "markup.bold", "settings": {"fontStyle": "bold"}}
        ]})");
    KRError error;
    // The display name passed in replaces the theme's own name, and the uuid is the deterministic
    // one for a fixed prefix plus the name, so it stays the same across runs.
    std::optional<KRValue> theme = KRThemeConverter::convert(source, "Tide", &error);
    ASSERT_TRUE(theme) << error.description;
    EXPECT_EQ(*theme->stringForKey("name"), "Tide");
    EXPECT_EQ(*theme->stringForKey("uuid"), KRDeterministicUUID("quillomat.theme.tide"));

    const KRValue::Array& settings = *theme->arrayForKey("settings");
    ASSERT_EQ(settings.size(), 4u); // global, comment, string, bold; the empty and malformed rules are gone
    // The first entry is the global settings block and has no name of its own.
    const KRValue global = *settings[0].objectForKey("settings");
    EXPECT_EQ(settings[0].objectForKey("name"), nullptr);
    // Editor colours win over the scope-less rule; caret and selection come out opaque over the background.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"background", "#102030"},      {"foreground", "#E0E0E0"},      {"caret", "#FFFFFF"},
        {"selection", "#4C5864"},       {"lineHighlight", "#FFFFFF10"}, {"gutter", "#808080"},
        {"searchHighlight", "#FFFF00"}, {"invisibles", "#333333"},
    };
    // Selection #ffffff40 over #102030 gives each channel bg + (FF−bg)×64/255, for example 0x10 +
    // 0xEF×64/255 ≈ 0x10 + 0x3C = 0x4C, hence #4C5864; short forms such as #fff expand, and
    // lineHighlight keeps its alpha.
    for (const auto& [key, color] : expected) {
        ASSERT_NE(global.stringForKey(key), nullptr) << key;
        EXPECT_EQ(*global.stringForKey(key), color) << key;
    }
    EXPECT_EQ(*settings[1].stringForKey("name"), "Comments");
    // An array of scopes is joined with a comma and a space into one scope string.
    EXPECT_EQ(*settings[1].stringForKey("scope"), "comment, punctuation.definition.comment");
    EXPECT_EQ(*settings[1].objectForKey("settings")->stringForKey("fontStyle"), "italic");
    // A rule without a name is named by its scope, since the editor only takes named entries as styles.
    EXPECT_EQ(*settings[2].stringForKey("name"), "string, string.quoted");
    EXPECT_EQ(*settings[2].objectForKey("settings")->stringForKey("foreground"), "#CE9178");
}

TEST(KRThemeConverterTest, ThemesWithoutEditorColoursGetTheirKindsDefaultsAndBrokenThemesFail) {
    KRError error;
    std::optional<KRValue> theme = KRThemeConverter::convert(
        json(R"({"name": "plain", "tokenColors": [{"scope": "x", "settings": {"foreground": "#123"}}]})"), "",
        &error);
    ASSERT_TRUE(theme) << error.description;
    EXPECT_EQ(*theme->stringForKey("name"), "plain");
    // Without editor colours, background and foreground fall back to #FFFFFF and #333333, and an
    // empty display name keeps the theme's own name.
    const KRValue global = *theme->arrayForKey("settings")->at(0).objectForKey("settings");
    EXPECT_EQ(*global.stringForKey("background"), "#FFFFFF");
    EXPECT_EQ(*global.stringForKey("foreground"), "#333333");

    // A non-object, a theme whose only rule has empty settings and a theme with an empty
    // tokenColors list each fail and set an error message.
    for (const char* broken : {R"([1, 2])", R"({"tokenColors": [{"scope": "x", "settings": {}}]})",
                               R"({"name": "empty", "tokenColors": []})"}) {
        EXPECT_FALSE(KRThemeConverter::convert(json(broken), "", &error)) << broken;
        EXPECT_FALSE(error.description.empty());
    }
}

TEST(KRGrammarFileTypesTest, OwnTypesThenNameAndExtensionLikeAliasesThenTheTableWithoutRepeats) {
    // Own types come first, with the upper-case repeat dropped; of the aliases only the name toy
    // and tl are kept, while Toy Language and c# are not.
    EXPECT_EQ(KRGrammarFileTypes::merged({"mine", "MINE"}, "toy", {"toy", "Toy Language", "tl", "c#"}),
              (std::vector<std::string>{"mine", "toy", "tl"}));
    // For python the table adds pyw, pyi and pyx after the alias py, and the name itself is not
    // added.
    EXPECT_EQ(KRGrammarFileTypes::merged({}, "python", {"py"}),
              (std::vector<std::string>{"py", "pyw", "pyi", "pyx"}));
    // The table settles extensions that several grammars claim: .h is C's, so another grammar's claim on it
    // is dropped, and C++ is not chosen for headers either.
    EXPECT_EQ(KRGrammarFileTypes::merged({"h", "ino"}, "arduino", {}),
              (std::vector<std::string>{"ino", "arduino"}));
    const std::vector<std::string> cpp = KRGrammarFileTypes::merged({}, "cpp", {"c++"});
    // The C++ result has no h but does have hpp, since the table gives .h to C.
    EXPECT_EQ(std::count(cpp.begin(), cpp.end(), "h"), 0);
    EXPECT_EQ(std::count(cpp.begin(), cpp.end(), "hpp"), 1);
}

TEST(KRGrammarBundleConverterTest, BundleHasAStableIdentityTheLanguageNameAndItsFileTypes) {
    // Catalogue entry that supplies the display name, the scope, the extension rb and the licence
    // fields that the bundle's info should carry.
    KRGrammarCatalogueEntry entry{"ruby", "Ruby", "source.ruby", {"rb"}, "MIT", "https://example.org/LICENSE",
                                  ""};
    KRError error;
    std::optional<KRGrammarBundle> bundle = KRGrammarBundleConverter::convert(
        json(R"({"name": "ruby", "scopeName": "source.ruby", "patterns": [{"match": "def"}]})"), "ruby",
        &entry, &error);
    // The folder is named by the key passed in, and the grammar takes its display name from the
    // catalogue entry instead of the grammar's lower-case name.
    ASSERT_TRUE(bundle) << error.description;
    EXPECT_EQ(bundle->folderName, "ruby");
    EXPECT_EQ(*bundle->grammar.stringForKey("name"), "Ruby");
    EXPECT_EQ(bundle->grammar.arrayForKey("patterns")->size(), 1u);
    const KRValue::Array& fileTypes = *bundle->grammar.arrayForKey("fileTypes");
    EXPECT_NE(std::find(fileTypes.begin(), fileTypes.end(), KRValue("rb")), fileTypes.end());
    EXPECT_EQ(*bundle->info.stringForKey("license"), "MIT");
    const std::string uuid = *bundle->info.stringForKey("uuid");
    EXPECT_EQ(uuid, KRDeterministicUUID("quillomat.bundle.ruby"));
    // The uuid is upper-case hex with 8 as the version digit and 8, 9, A or B as the variant
    // digit, and a name one letter different gives another uuid.
    EXPECT_TRUE(std::regex_match(
        uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-8[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << uuid;
    EXPECT_NE(uuid, KRDeterministicUUID("quillomat.bundle.rubx"));

    // A grammar that only injects itself into others never becomes a file's grammar; the grammars the
    // catalogue injects it into go with it.
    const std::optional<std::vector<KRGrammarCatalogueEntry>> catalogue = KRGrammarBundleConverter::readCatalogue(
        json(
            R"([{"name": "es-tag-sql", "scopeName": "inline.sql", "injectTo": ["source.ts", "source.js"]}])"),
        &error);
    // The catalogue read keeps the injectTo list of the single entry.
    ASSERT_TRUE(catalogue && catalogue->size() == 1u);
    bundle = KRGrammarBundleConverter::convert(
        json(
            R"({"scopeName": "inline.sql", "injectionSelector": "L:source.js", "fileTypes": ["js"], "patterns": []})"),
        "es-tag-sql", &catalogue->front(), &error);
    ASSERT_TRUE(bundle) << error.description;
    // The injecting grammar's own js file type is emptied, and injectTo is copied from the
    // catalogue entry.
    EXPECT_TRUE(bundle->grammar.arrayForKey("fileTypes")->empty());
    EXPECT_EQ(*bundle->grammar.arrayForKey("injectTo"),
              (KRValue::Array{KRValue("source.ts"), KRValue("source.js")}));

    for (const char* broken : {R"("text")", R"({"patterns": []})", R"({"scopeName": "", "patterns": []})",
                               R"({"scopeName": "source.x"})"}) {
        // A non-object, a grammar with no scopeName, one with an empty scopeName and one without
        // patterns are all refused, here with no catalogue entry given.
        EXPECT_FALSE(KRGrammarBundleConverter::convert(json(broken), "x", nullptr, &error)) << broken;
    }
}

} // namespace
} // namespace kr
