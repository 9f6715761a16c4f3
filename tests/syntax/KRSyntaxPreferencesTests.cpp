/*
 * Tests how KRSyntaxPreferences turns preference files in OpenStep, XML plist and JSON form into
 * symbol-list preferences, and how it picks the best one for a scope path. Each test writes its
 * text into its own temporary folder through KRSyntaxPreferencesFiles, loads the files with
 * loadSyntaxPreference, and then queries the loaded list, the cached best-match look-up or the
 * general bestMatchForScope. KRCapturedLog collects log lines while it is alive. Some tests use it
 * to prove that loading is silent, and one uses a known log message as a counter of how many times
 * scoring ran.
 */
#include "KRCapturedLog.h"

#include "syntax/KRSyntaxPreferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kr;
using kr::test::KRCapturedLog;

namespace {

namespace fs = std::filesystem;
using Path = std::vector<std::string>;

// Each log line adds at most one, because the comparison yields 0 or 1, so a fragment repeated
// within one line still counts once.
size_t countLines(const KRCapturedLog& log, std::string_view fragment) {
    size_t count = 0;
    for (const std::string& line : log.lines())
        count += line.find(fragment) != std::string::npos;
    return count;
}

// A folder of its own for the preference files a test writes.
class KRSyntaxPreferencesFiles {
public:
    KRSyntaxPreferencesFiles() {
        // The number from random_device gives each instance its own folder name under the system
        // temporary folder, so tests that run side by side are unlikely to share files.
        std::random_device random;
        root_ = fs::temp_directory_path() / ("quillomat-preferences-" + std::to_string(random()));
        fs::create_directories(root_);
    }
    ~KRSyntaxPreferencesFiles() {
        // This uses the error_code overload so that a failed removal is ignored instead of
        // throwing out of a destructor.
        std::error_code error;
        fs::remove_all(root_, error);
    }
    // Copies are deleted because each copy's destructor would remove the same folder.
    KRSyntaxPreferencesFiles(const KRSyntaxPreferencesFiles&) = delete;
    KRSyntaxPreferencesFiles& operator=(const KRSyntaxPreferencesFiles&) = delete;

    // Binary mode writes the text byte for byte. The temporary stream is flushed and closed at the
    // end of the statement, so the file is complete before its path is returned to the loader. A
    // file of the same name is overwritten.
    fs::path write(const std::string& name, std::string_view text) const {
        const fs::path path = root_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// An OpenStep preference file, the form most bundles use.
std::string openStep(const std::string& name, const std::string& scope, const std::string& settings) {
    // Name, scope and settings are pasted in unescaped, so they must not contain quotes. For
    // example, openStep("T", "source.c", "x = 1;") gives { name = "T"; scope = "source.c";
    // settings = { x = 1; }; uuid = "0A1B2C3D-T"; }.
    return "{ name = \"" + name + "\"; scope = \"" + scope + "\"; settings = { " + settings +
           " }; uuid = \"0A1B2C3D-" + name + "\"; }";
}

// ---------------------------------------------------------------------------------------------------------
// Which files become symbol-list preferences, and with what.

struct Loaded {
    // The values a loaded preference must report. The scope is compared as the selector's own
    // string, so it must come back exactly as written.
    std::string name;
    std::string scope;
    bool showInSymbolList;
    std::optional<std::string> symbolTransformation;
};

// An expected value of nullopt means the file must yield no symbol-list preference at all.
struct LoadingCase {
    const char* label;
    const char* fileName;
    std::string text;
    std::optional<Loaded> expected;
};

// Lets gtest print the row's label in failure messages instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& stream, const LoadingCase& row) {
    return stream << row.label;
}

class KRSyntaxPreferencesLoadingTest : public ::testing::TestWithParam<LoadingCase> {};

// Loads a single file and expects no log output, whether the file is kept or skipped. A skipped
// file leaves the list empty, and a kept one gives exactly one entry whose four fields match the
// row.
TEST_P(KRSyntaxPreferencesLoadingTest, KeepsOnlySymbolListPreferencesWithTheirSettings) {
    const LoadingCase& row = GetParam();
    KRSyntaxPreferencesFiles files;
    KRSyntaxPreferences preferences;
    KRCapturedLog log;
    preferences.loadSyntaxPreference(files.write(row.fileName, row.text));

    EXPECT_EQ(log.lines(), std::vector<std::string>{}) << "skipping and loading are silent";
    const std::vector<const KRSyntaxSymbolListPreference*> loaded = preferences.symbolListPreferences();
    if (!row.expected) {
        EXPECT_TRUE(loaded.empty());
        return;
    }
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->name(), row.expected->name);
    EXPECT_EQ(loaded[0]->scopeSelector().scopeSelectorString(), row.expected->scope);
    EXPECT_EQ(loaded[0]->showInSymbolList(), row.expected->showInSymbolList);
    EXPECT_EQ(loaded[0]->symbolTransformation(), row.expected->symbolTransformation);
}

// Opens an XML plist named Symbols with scope source.c and leaves its settings dictionary open.
// Each row appends its own keys, and kXMLTail then closes the settings dictionary, the outer
// dictionary and the plist.
const std::string kXMLHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>name</key><string>Symbols</string><key>scope</key><string>source.c</string>
<key>settings</key><dict>)";
const std::string kXMLTail = "</dict></dict></plist>";

// The rows expect showInSymbolList to be read from a number, YES or NO, an XML true or integer, or
// a JSON boolean or number, where any nonzero number such as 2 counts as shown. A
// symbolTransformation on its own implies shown, and a value of the wrong type counts as absent.
// In the first row the raw string holds two backslashes, and the OpenStep string escape turns them
// into the single one that is expected. The XML transformation keeps its surrounding newline and
// tab untrimmed. The lambda names each instance after its label.
INSTANTIATE_TEST_SUITE_P(
    Files, KRSyntaxPreferencesLoadingTest,
    ::testing::Values(
        LoadingCase{"OpenStepShownWithTransformation", "a.tmPreferences",
                    openStep("Symbol List", "source.c",
                             R"(showInSymbolList = 1; symbolTransformation = "s/^\\s*//;";)"),
                    Loaded{"Symbol List", "source.c", true, R"(s/^\s*//;)"}},
        LoadingCase{"TransformationAloneMeansShown", "a.tmPreferences",
                    openStep("T", "source.c entity.name", R"(symbolTransformation = "s/x/y/";)"),
                    Loaded{"T", "source.c entity.name", true, "s/x/y/"}},
        LoadingCase{"HiddenIsKeptButNotShown", "a.tmPreferences",
                    openStep("Hidden", "source.c", "showInSymbolList = 0;"),
                    Loaded{"Hidden", "source.c", false, std::nullopt}},
        LoadingCase{
            "HiddenWithTransformation", "a.tmPreferences",
            openStep("Hidden", "source.c", R"(showInSymbolList = 0; symbolTransformation = "s/a/b/";)"),
            Loaded{"Hidden", "source.c", false, "s/a/b/"}},
        LoadingCase{"FlagAsTextYes", "a.plist", openStep("Y", "source.c", "showInSymbolList = YES;"),
                    Loaded{"Y", "source.c", true, std::nullopt}},
        LoadingCase{"FlagAsTextNo", "a.plist", openStep("N", "source.c", "showInSymbolList = NO;"),
                    Loaded{"N", "source.c", false, std::nullopt}},
        LoadingCase{"XMLTrue", "a.tmPreferences", kXMLHead + "<key>showInSymbolList</key><true/>" + kXMLTail,
                    Loaded{"Symbols", "source.c", true, std::nullopt}},
        LoadingCase{"XMLIntegerZero", "a.tmPreferences",
                    kXMLHead + "<key>showInSymbolList</key><integer>0</integer>" + kXMLTail,
                    Loaded{"Symbols", "source.c", false, std::nullopt}},
        LoadingCase{"XMLTransformationOnly", "a.tmPreferences",
                    kXMLHead + "<key>symbolTransformation</key><string>\n\ts/^#+\\s*//;\n</string>" +
                        kXMLTail,
                    Loaded{"Symbols", "source.c", true, "\n\ts/^#+\\s*//;\n"}},
        LoadingCase{"JSONBoolean", "a.json",
                    R"({"name": "J", "scope": "text.x", "settings": {"showInSymbolList": true}})",
                    Loaded{"J", "text.x", true, std::nullopt}},
        LoadingCase{"JSONNumber", "a.json",
                    R"({"name": "J", "scope": "text.x", "settings": {"showInSymbolList": 2}})",
                    Loaded{"J", "text.x", true, std::nullopt}},
        LoadingCase{"EmptyTransformationStillCounts", "a.json",
                    R"({"name": "E", "scope": "text.x", "settings": {"symbolTransformation": ""}})",
                    Loaded{"E", "text.x", true, ""}},
        LoadingCase{
            "FlagOfWrongTypeCountsAsAbsentSoTransformationDecides", "a.json",
            R"({"name": "W", "scope": "s", "settings": {"showInSymbolList": {}, "symbolTransformation": "s/a/b/"}})",
            Loaded{"W", "s", true, "s/a/b/"}},
        LoadingCase{
            "TransformationOfWrongTypeCountsAsAbsent", "a.json",
            R"({"name": "W", "scope": "s", "settings": {"showInSymbolList": 1, "symbolTransformation": 7}})",
            Loaded{"W", "s", true, std::nullopt}},
        // Skipped files.
        LoadingCase{"NeitherKey", "a.tmPreferences",
                    openStep("Indent", "source.c", R"(increaseIndentPattern = "\\{";)"), std::nullopt},
        LoadingCase{"FlagOfWrongTypeWithoutTransformation", "a.json",
                    R"({"name": "W", "scope": "s", "settings": {"showInSymbolList": [1]}})", std::nullopt},
        LoadingCase{"TransformationOfWrongTypeWithoutFlag", "a.json",
                    R"({"name": "W", "scope": "s", "settings": {"symbolTransformation": 7}})", std::nullopt},
        LoadingCase{"NoName", "a.json", R"({"scope": "s", "settings": {"showInSymbolList": 1}})",
                    std::nullopt},
        LoadingCase{"EmptyName", "a.tmPreferences", openStep("", "source.c", "showInSymbolList = 1;"),
                    std::nullopt},
        LoadingCase{"NameOfWrongType", "a.json",
                    R"({"name": 5, "scope": "s", "settings": {"showInSymbolList": 1}})", std::nullopt},
        LoadingCase{"NoScope", "a.json", R"({"name": "n", "settings": {"showInSymbolList": 1}})",
                    std::nullopt},
        LoadingCase{"EmptyScope", "a.tmPreferences", openStep("n", "", "showInSymbolList = 1;"),
                    std::nullopt},
        LoadingCase{"ScopeOfWrongType", "a.json",
                    R"({"name": "n", "scope": ["s"], "settings": {"showInSymbolList": 1}})", std::nullopt},
        LoadingCase{"NoSettings", "a.json", R"({"name": "n", "scope": "s"})", std::nullopt},
        LoadingCase{"SettingsOfWrongType", "a.json",
                    R"({"name": "n", "scope": "s", "settings": "showInSymbolList"})", std::nullopt},
        LoadingCase{"NotADictionary", "a.json", R"([{"name": "n", "scope": "s"}])", std::nullopt},
        LoadingCase{"Malformed", "a.tmPreferences", "{ name = \"n\"; scope = \"s\"; settings = { show",
                    std::nullopt},
        LoadingCase{"Empty", "a.tmPreferences", "", std::nullopt}),
    [](const ::testing::TestParamInfo<LoadingCase>& info) { return std::string(info.param.label); });

// A folder that carries the preference extension and a path that does not exist must both be
// skipped without adding anything to the list or the log.
TEST(KRSyntaxPreferencesTest, PathsThatAreNotReadableFilesAreSkippedSilently) {
    KRSyntaxPreferencesFiles files;
    fs::create_directories(files.root() / "folder.tmPreferences");
    KRSyntaxPreferences preferences;
    KRCapturedLog log;
    preferences.loadSyntaxPreference(files.root() / "folder.tmPreferences");
    preferences.loadSyntaxPreference(files.root() / "missing.tmPreferences");
    EXPECT_TRUE(preferences.symbolListPreferences().empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST(KRSyntaxPreferencesTest, KeepsLoadOrder) {
    KRSyntaxPreferencesFiles files;
    KRSyntaxPreferences preferences;
    // Each name serves as both the file name and the preference name. The order c, a, b is not
    // alphabetical, so the check shows that the list follows load order rather than sorting.
    for (const std::string name : {"c", "a", "b"})
        preferences.loadSyntaxPreference(files.write(name, openStep(name, "s", "showInSymbolList = 1;")));
    std::vector<std::string> names;
    for (const KRSyntaxSymbolListPreference* preference : preferences.symbolListPreferences())
        names.push_back(preference->name());
    EXPECT_EQ(names, (std::vector<std::string>{"c", "a", "b"}));
}

// ---------------------------------------------------------------------------------------------------------
// The best match for a scope path.

// Preferences loaded in this order; the names tell them apart in the answers.
const std::vector<std::pair<std::string, std::string>> kRankedPreferences = {
    {"C", "source.c"},
    {"C functions", "source.c entity.name.function"},
    {"C again", "source.c"},
    {"Double strings", "source.c string - string.quoted.single"},
    {"C functions again", "source.c entity.name.function"},
    {"Headings", "markup.heading, text.html.markdown meta.heading"},
    {"Hidden", "source.hidden"},
};

// A scope path is a list of scope names from outermost to innermost. An expected value of nullopt
// means no loaded preference may match it.
struct BestMatchCase {
    const char* label;
    Path scope;
    std::optional<std::string> expected;
};

std::ostream& operator<<(std::ostream& stream, const BestMatchCase& row) {
    return stream << row.label;
}

class KRSyntaxPreferencesBestMatchTest : public ::testing::TestWithParam<BestMatchCase> {
protected:
    // Every entry is loaded with the flag set except "Hidden", which is kept but not shown. The
    // assertion guarantees that all seven were loaded, since every case below is ranked against
    // the full list.
    void SetUp() override {
        for (const auto& [name, scope] : kRankedPreferences) {
            const char* show = name == "Hidden" ? "showInSymbolList = 0;" : "showInSymbolList = 1;";
            preferences.loadSyntaxPreference(files.write(name, openStep(name, scope, show)));
        }
        ASSERT_EQ(preferences.symbolListPreferences().size(), kRankedPreferences.size());
    }

    KRSyntaxPreferencesFiles files;
    KRSyntaxPreferences preferences;
};

// The second look-up must return the same pointer, whether it is answered from the cache or scored
// again. When a preference is expected, symbolListPreference must also agree that the chosen one
// matches the path.
TEST_P(KRSyntaxPreferencesBestMatchTest, AnswersTheFirstBestScoringPreferenceAndTheSameWhenAskedAgain) {
    const BestMatchCase& row = GetParam();
    const KRSyntaxSymbolListPreference* first = preferences.symbolListPreferenceForScope(row.scope);
    const KRSyntaxSymbolListPreference* second = preferences.symbolListPreferenceForScope(row.scope);
    EXPECT_EQ(first, second);
    if (!row.expected) {
        EXPECT_EQ(first, nullptr) << first->name();
        return;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), *row.expected);
    EXPECT_TRUE(preferences.symbolListPreference(*first, row.scope));
}

// Some traces. In DeeperSelectorWins, "C functions" beats "C" by also matching the inner element,
// and it ties with "C functions again", which was loaded later. In ExclusionMatchesNot, the
// single-quoted string shuts out "Double strings", leaving "C" ahead of its later tie "C again".
// In PrefixFollowedByALetterIsNoMatch, "source.c" matches only where "source.cpp" would break at a
// dot. The single element holding a blank matches "source.c" but not the two-part function
// selector.
INSTANTIATE_TEST_SUITE_P(
    Paths, KRSyntaxPreferencesBestMatchTest,
    ::testing::Values(
        BestMatchCase{"OuterScopeOnly", {"source.c"}, "C"},
        BestMatchCase{
            "DeeperSelectorWins", {"source.c", "meta.function.c", "entity.name.function.c"}, "C functions"},
        BestMatchCase{"ExclusionMatchesNot", {"source.c", "string.quoted.single.c"}, "C"},
        BestMatchCase{"WithoutTheExcludedScope", {"source.c", "string.quoted.double.c"}, "Double strings"},
        BestMatchCase{"PrefixFollowedByALetterIsNoMatch", {"source.cpp"}, std::nullopt},
        BestMatchCase{"PrefixFollowedByADot", {"source.c.embedded"}, "C"},
        BestMatchCase{"OneNameHoldingABlankIsNotTwoNames", {"source.c entity.name.function"}, "C"},
        BestMatchCase{"EitherAlternative", {"text.html.markdown", "markup.heading.1.markdown"}, "Headings"},
        BestMatchCase{"OtherAlternative", {"text.html.markdown", "meta.heading"}, "Headings"},
        BestMatchCase{"HiddenPreferencesStillMatch", {"source.hidden", "entity"}, "Hidden"},
        BestMatchCase{"NoSelectorScores", {"source.python", "entity.name.function"}, std::nullopt},
        BestMatchCase{"EmptyPath", {}, std::nullopt}),
    [](const ::testing::TestParamInfo<BestMatchCase>& info) { return std::string(info.param.label); });

TEST(KRSyntaxPreferencesTest, EqualScoresGoToThePreferenceLoadedFirst) {
    // Running both orders shows that the tie is settled by load position, not by name.
    for (const bool reversed : {false, true}) {
        KRSyntaxPreferencesFiles files;
        KRSyntaxPreferences preferences;
        std::vector<std::string> names = {"first", "second"};
        if (reversed) std::swap(names[0], names[1]);
        // Different texts, equal scores against the path.
        preferences.loadSyntaxPreference(
            files.write("1", openStep(names[0], "source.x meta", "showInSymbolList = 1;")));
        preferences.loadSyntaxPreference(
            files.write("2", openStep(names[1], "source.x  meta, text.none", "showInSymbolList = 1;")));
        const KRSyntaxSymbolListPreference* best =
            preferences.symbolListPreferenceForScope(Path{"source.x", "meta.block"});
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best->name(), names[0]);
    }
}

TEST(KRSyntaxPreferencesTest, AScopePathIsScoredOnceAndThenAnsweredFromTheCache) {
    // Scoring a selector with an empty alternative logs once per scoring, which makes scoring visible.
    KRSyntaxPreferencesFiles files;
    KRSyntaxPreferences preferences;
    preferences.loadSyntaxPreference(
        files.write("a", openStep("Odd", "source.c,,source.x", "showInSymbolList = 1;")));
    KRCapturedLog log;
    const std::string_view scored = "is not a valid number of operands";

    const Path c = {"source.c"};
    const KRSyntaxSymbolListPreference* first = preferences.symbolListPreferenceForScope(c);
    ASSERT_NE(first, nullptr);
    // At least one message is required, because the single look-up may score the selector more
    // than once.
    const size_t afterFirst = countLines(log, scored);
    EXPECT_GE(afterFirst, 1u);
    EXPECT_EQ(preferences.symbolListPreferenceForScope(c), first);
    EXPECT_EQ(countLines(log, scored), afterFirst) << "asked again, the path is not scored again";

    // A longer path, and a path that matches nothing, are scored once each as well.
    const Path longer = {"source.c", "meta"};
    const Path none = {"text.plain"};
    // Three rounds over two new paths must add exactly two messages, one per path. This shows that
    // a path matching nothing is cached too, not just a found preference.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(preferences.symbolListPreferenceForScope(longer), first);
        EXPECT_EQ(preferences.symbolListPreferenceForScope(none), nullptr);
    }
    EXPECT_EQ(countLines(log, scored), afterFirst + 2);
}

TEST(KRSyntaxPreferencesTest, APreferenceLoadedAfterALookUpIsTakenIntoAccount) {
    KRSyntaxPreferencesFiles files;
    KRSyntaxPreferences preferences;
    preferences.loadSyntaxPreference(
        files.write("a", openStep("Outer", "source.c", "showInSymbolList = 1;")));
    const Path path = {"source.c", "entity.name.function"};
    // This first look-up fills the cache for the path with "Outer".
    ASSERT_NE(preferences.symbolListPreferenceForScope(path), nullptr);
    EXPECT_EQ(preferences.symbolListPreferenceForScope(path)->name(), "Outer");
    preferences.loadSyntaxPreference(
        files.write("b", openStep("Inner", "entity.name.function", "showInSymbolList = 1;")));
    // After the second load the cached "Outer" must not be returned. "Inner" now wins by matching
    // the deeper element.
    ASSERT_NE(preferences.symbolListPreferenceForScope(path), nullptr);
    EXPECT_EQ(preferences.symbolListPreferenceForScope(path)->name(), "Inner");
}

// The preference is hidden, so these checks show that symbolListPreference judges only the
// selector score, not the flag.
TEST(KRSyntaxPreferencesTest, MatchesScopeWhenTheSelectorScoresAboveZero) {
    KRSyntaxPreferencesFiles files;
    KRSyntaxPreferences preferences;
    preferences.loadSyntaxPreference(
        files.write("a", openStep("P", "source.php - (comment | string)", "showInSymbolList = 0;")));
    const KRSyntaxSymbolListPreference& preference = *preferences.symbolListPreferences().at(0);
    EXPECT_TRUE(preferences.symbolListPreference(preference, Path{"source.php"}));
    EXPECT_TRUE(preferences.symbolListPreference(preference, Path{"source.php", "meta.function"}));
    // The parenthesised alternation inside the exclusion shuts out both comment and string scopes,
    // while an unrelated inner scope such as meta.function still matches.
    EXPECT_FALSE(preferences.symbolListPreference(preference, Path{"source.php", "comment.line"}));
    EXPECT_FALSE(preferences.symbolListPreference(preference, Path{"source.php", "string.quoted"}));
    EXPECT_FALSE(preferences.symbolListPreference(preference, Path{"source.phpx"}));
    EXPECT_FALSE(preferences.symbolListPreference(preference, Path{}));
    // scopeScorer must hand out the same object on every call, not a fresh one.
    EXPECT_EQ(&preferences.scopeScorer(), &preferences.scopeScorer());
    EXPECT_GT(preferences.scopeScorer().scoreOfScopeSelector(preference.scopeSelector(), Path{"source.php"}),
              0.0);
}

// Any object with a scope selector can be a candidate of the general look-up.
struct IconRule {
    explicit IconRule(std::string_view selector, std::string icon)
        : selector_(selector), icon(std::move(icon)) {}
    const KRScopeSelector& scopeSelector() const { return selector_; }
    KRScopeSelector selector_;
    std::string icon;
};

// The candidates here are unique_ptr items in one list and raw pointers in the other. The key
// keeps the two lists' remembered answers apart within the one shared cache.
TEST(KRSyntaxPreferencesTest, TheGeneralLookUpServesOtherCandidatesWithTheirOwnCacheKeys) {
    KRSyntaxPreferences preferences;
    std::vector<std::unique_ptr<IconRule>> icons;
    icons.push_back(std::make_unique<IconRule>("entity.name", "name"));
    icons.push_back(std::make_unique<IconRule>("entity.name.function", "function"));
    icons.push_back(std::make_unique<IconRule>("entity.name.type", "type"));
    std::vector<const IconRule*> reversed = {icons[2].get(), icons[0].get()};
    KRScopeMatchCache cache;

    const Path function = {"source.c", "entity.name.function.c"};
    const Path type = {"source.c", "entity.name.type.c"};
    const Path other = {"source.c", "keyword"};
    // The second round must repeat the first round's answers, which by then may come from the
    // cache.
    for (int round = 0; round < 2; ++round) {
        const IconRule* best = preferences.bestMatchForScope(function, icons, cache, "icons");
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best->icon, "function");
        EXPECT_EQ(preferences.bestMatchForScope(type, icons, cache, "icons")->icon, "type");
        EXPECT_EQ(preferences.bestMatchForScope(other, icons, cache, "icons"), nullptr);
        // The same paths under another key answer from the other list, not from the first key's slots.
        EXPECT_EQ(preferences.bestMatchForScope(function, reversed, cache, "reversed")->icon, "name");
        EXPECT_EQ(preferences.bestMatchForScope(type, reversed, cache, "reversed")->icon, "type");
    }
}

// The cache keeps a position in the list. After pop_back the remembered position 1 is past the
// end, so the path must be scored again and "a" is returned.
TEST(KRSyntaxPreferencesTest, ARememberedIndexBeyondAShorterListIsScoredAfresh) {
    KRSyntaxPreferences preferences;
    std::vector<std::unique_ptr<IconRule>> icons;
    icons.push_back(std::make_unique<IconRule>("a", "a"));
    icons.push_back(std::make_unique<IconRule>("a.b", "ab"));
    KRScopeMatchCache cache;
    EXPECT_EQ(preferences.bestMatchForScope(Path{"a.b"}, icons, cache, "k")->icon, "ab");
    icons.pop_back();
    EXPECT_EQ(preferences.bestMatchForScope(Path{"a.b"}, icons, cache, "k")->icon, "a");
}

TEST(KRSyntaxPreferencesTest, ConcurrentLookUpsGiveTheSameAnswersAsOneThread) {
    KRSyntaxPreferencesFiles files;
    KRSyntaxPreferences preferences;
    // A separate instance is queried from one thread only, so its answers serve as the expected
    // results.
    KRSyntaxPreferences reference;
    for (const auto& [name, scope] : kRankedPreferences) {
        const fs::path path = files.write(name, openStep(name, scope, "showInSymbolList = 1;"));
        preferences.loadSyntaxPreference(path);
        reference.loadSyntaxPreference(path);
    }
    const std::vector<std::string> names = {
        "source.c",     "source.cpp",         "entity.name.function.c", "string.quoted.single",
        "meta.heading", "text.html.markdown", "string.quoted.double",   "markup.heading"};
    std::vector<Path> paths;
    // Every ordered pair of the eight names gives 64 two-element paths.
    for (size_t a = 0; a < names.size(); ++a)
        for (size_t b = 0; b < names.size(); ++b)
            paths.push_back({names[a], names[b]});
    std::vector<std::optional<std::string>> expected;
    for (const Path& path : paths) {
        const KRSyntaxSymbolListPreference* best = reference.symbolListPreferenceForScope(path);
        expected.push_back(best ? std::optional<std::string>(best->name()) : std::nullopt);
    }

    std::vector<std::vector<std::optional<std::string>>> answers(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < answers.size(); ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the paths in its own order, so first look-ups collide.
            for (int round = 0; round < 20; ++round) {
                for (size_t k = 0; k < paths.size(); ++k) {
                    // Because 2t+1 is odd and the path count is 64, each round visits every path
                    // exactly once but in a different order per thread. For t = 1 and round 0 the
                    // order is 0, 3, 6, and so on, so threads ask for the same path at different
                    // times.
                    const size_t i = (k * (2 * t + 1) + static_cast<size_t>(round)) % paths.size();
                    const KRSyntaxSymbolListPreference* best =
                        preferences.symbolListPreferenceForScope(paths[i]);
                    // Only wrong answers are recorded, and each thread writes only its own
                    // answers[t], so the result vectors are never shared. A non-null result is
                    // compared by name. A null result is wrong only if a name was expected.
                    if (best ? expected[i] != best->name() : expected[i].has_value())
                        answers[t].push_back(best ? std::optional<std::string>(best->name()) : std::nullopt);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& wrong : answers)
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " answers differed";
}

} // namespace
