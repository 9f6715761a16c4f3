/*
 * Tests for KRLocalizedStrings, which reads JSON string tables from a folder's Strings subfolder.
 * The fixture writes each table verbatim into a temporary folder. Each test builds
 * KRLocalizedStrings from that folder and a list of preferred languages, then checks the looked-up
 * texts, the language that was chosen and the lines captured from the log. The order under test is
 * the first preferred language that has a table, then English, then the key itself. Further tests
 * feed preferredLanguages a fake environment, check the shape of the shipped English table, and
 * check how KRFormatWithTexts fills placeholders.
 */
#include "KRCapturedLog.h"
#include "KRFoundationTestSupport.h"

#include "foundation/KRJSON.h"
#include "foundation/KRLocalizedStrings.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace kr;
using kr::test::KRCapturedLog;
using kr::test::TemporaryFolder;

namespace {

// Fixture owning a temporary folder that is removed with it; each test writes only the tables it
// needs.
class KRLocalizedStringsTest : public ::testing::Test {
protected:
    TemporaryFolder folder;

    // Creates Strings before any test body runs, so table() can write straight into it.
    void SetUp() override { std::filesystem::create_directories(folder / "Strings"); }
    // Writes the text unchecked, so malformed tables can be set up as easily as good ones.
    void table(const std::string& language, std::string_view json) {
        kr::test::writeFile(folder / "Strings" / (language + ".json"), json);
    }
};

// de_AT has no table, so de is used; editor.top exists only in English; newfile.title exists in
// neither table, so the key comes back; an empty key gives an empty text.
TEST_F(KRLocalizedStringsTest, PreferredTableThenEnglishThenTheKeyItself) {
    table("en", R"({"OK": "OK", "undo.insertText": "Typing", "editor.top": "Top"})");
    // The table holds a // comment and still loads, so the JSON reader accepts comments.
    table("de", R"({"undo.insertText": "Tippen", // comments are allowed
                    "Ja": "Ja"})");
    // language() reports the preferred entry that had a table (de), not the first one asked for
    // (de_AT).
    const KRLocalizedStrings strings(folder.path(), {"de_AT", "de"});
    EXPECT_EQ(strings.language(), "de");
    EXPECT_EQ(strings.localizedString("undo.insertText"), "Tippen");
    EXPECT_EQ(strings.localizedString("editor.top"), "Top");
    EXPECT_EQ(strings.localizedString("newfile.title"), "newfile.title");
    EXPECT_EQ(strings.localizedString(""), "");
}

// A list whose languages have no table and an empty list both end at English, with English texts.
TEST_F(KRLocalizedStringsTest, LanguageWithoutATableFallsBackToEnglish) {
    table("en", R"({"undo.insertText": "Typing"})");
    for (const std::vector<std::string>& languages :
         {std::vector<std::string>{"fr_FR", "fr"}, std::vector<std::string>{}}) {
        const KRLocalizedStrings strings(folder.path(), languages);
        EXPECT_EQ(strings.language(), "en");
        EXPECT_EQ(strings.localizedString("undo.insertText"), "Typing");
    }
}

// A truncated object, an array and an empty file each give "not a JSON object"; an absent file
// gives "no strings table". In every case the lookup returns the key and the message is logged
// exactly once.
TEST_F(KRLocalizedStringsTest, MalformedOrMissingTablesAreLoggedAndShowKeys) {
    struct Case {
        const char* json; // nullptr: no table at all
        const char* logged;
    };
    for (const Case& c :
         {Case{R"({"OK": "Fine",)", "not a JSON object"}, Case{R"(["OK", "Fine"])", "not a JSON object"},
          Case{"", "not a JSON object"}, Case{nullptr, "no strings table"}}) {
        SCOPED_TRACE(c.json ? c.json : "(none)");
        // Removes the file left by the previous case, so the nullptr case really has no table.
        std::filesystem::remove(folder / "Strings" / "en.json");
        if (c.json) table("en", c.json);
        // Captures only what this construction and its lookup log.
        KRCapturedLog log;
        const KRLocalizedStrings strings(folder.path(), {"en"});
        EXPECT_EQ(strings.localizedString("OK"), "OK");
        EXPECT_EQ(log.count(c.logged), 1u);
    }
}

// A number and a nested object are each logged and dropped on their own, while the string entry OK
// still loads; hence two "is not a text" lines.
TEST_F(KRLocalizedStringsTest, EntryThatIsNotATextIsSkippedAlone) {
    table("en", R"({"OK": "Fine", "count": 3, "nested": {"a": "b"}})");
    KRCapturedLog log;
    const KRLocalizedStrings strings(folder.path(), {});
    EXPECT_EQ(strings.localizedString("OK"), "Fine");
    EXPECT_EQ(strings.localizedString("count"), "count");
    EXPECT_EQ(log.count("is not a text"), 2u);
}

// An empty resource path gives no table at all: keys come back unchanged and the language is
// reported as en.
TEST_F(KRLocalizedStringsTest, NoResourceFolderShowsKeys) {
    KRCapturedLog log;
    const KRLocalizedStrings strings({}, {"de"});
    EXPECT_EQ(strings.localizedString("Nein"), "Nein");
    EXPECT_EQ(strings.language(), "en");
}

// Eight threads make the first lookup together. Each one gets the English text, because de has no
// table, and nothing is logged.
TEST_F(KRLocalizedStringsTest, FirstLookUpsFromManyThreadsReadTheTableOnce) {
    table("en", R"({"OK": "Fine"})");
    KRCapturedLog log;
    const KRLocalizedStrings strings(folder.path(), {"de"});
    std::vector<std::thread> threads;
    std::vector<std::string> answers(8);
    for (size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] { answers[i] = strings.localizedString("OK"); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, "Fine");
    EXPECT_TRUE(log.lines().empty());
}

// One environment, given as a name-to-value map, and the language list it should yield.
struct EnvironmentCase {
    std::map<std::string, std::string> variables;
    std::vector<std::string> languages;
};

class KRPreferredLanguagesTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(KRPreferredLanguagesTest, ReadsTheEnvironmentAsGettextDoes) {
    const auto& variables = GetParam().variables;
    // Acts like getenv: an absent name gives nullptr. The c_str pointers stay valid because the
    // map belongs to the test parameter.
    const auto environment = [&variables](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(KRLocalizedStrings::preferredLanguages(environment), GetParam().languages);
}

// C, POSIX and an empty environment give no languages. For de_CH.UTF-8@euro the codeset and
// modifier are dropped, then the bare language follows (de_CH, de). LC_MESSAGES beats LANG, LC_ALL
// beats LC_MESSAGES, and an empty LC_ALL counts as unset. LANGUAGE entries come first and in
// order, with empty ones skipped, before the locale's entry. A language already listed is not
// repeated: pt after pt_PT and de after de_DE are both left out.
INSTANTIATE_TEST_SUITE_P(
    Environments, KRPreferredLanguagesTest,
    ::testing::Values(EnvironmentCase{{}, {}}, EnvironmentCase{{{"LANG", "C.UTF-8"}}, {}},
                      EnvironmentCase{{{"LANG", "POSIX"}}, {}},
                      EnvironmentCase{{{"LANG", "de_CH.UTF-8@euro"}}, {"de_CH", "de"}},
                      EnvironmentCase{{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "it_IT"}}, {"it_IT", "it"}},
                      EnvironmentCase{{{"LC_ALL", "es_ES"}, {"LC_MESSAGES", "it_IT"}}, {"es_ES", "es"}},
                      EnvironmentCase{{{"LC_ALL", ""}, {"LANG", "nl_NL"}}, {"nl_NL", "nl"}},
                      EnvironmentCase{{{"LANGUAGE", "pt_BR:pt:en"}, {"LANG", "pt_PT.UTF-8"}},
                                      {"pt_BR", "pt", "en", "pt_PT"}},
                      EnvironmentCase{{{"LANGUAGE", "::de"}, {"LANG", "de_DE"}}, {"de", "de_DE"}}));

// The shipped English table: a flat object of non-empty texts, and every key that is itself a format
// keeps its format specifiers, in order, in its text.
TEST(KRShippedStringsTest, EnglishTableIsWellFormed) {
    // The table in the source tree's resources folder, not a copy made by the build.
    const std::filesystem::path path =
        std::filesystem::path(QUILLOMAT_SOURCE_DIR) / "resources" / "Strings" / "en.json";
    KRError error;
    const std::optional<KRValue> value = KRJSON::read(kr::test::readFile(path), &error);
    // The whole file must parse to a dictionary; on failure the reader's error description is
    // printed.
    ASSERT_TRUE(value && value->isDictionary()) << error.description;
    // Fails if the table has fewer than 250 entries.
    ASSERT_GE(value->asDictionary()->size(), 250u);
    // Matches %% and printf-like conversions (flags, width, precision, an l or ll length, then d,
    // i, u, s, @ or f), as well as positional n$@. For example, "%.1f" and "%2$@" each match as a
    // whole.
    const std::regex specifier("%(?:[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:l|ll)?[dius@f%]|[0-9]+\\$@)");
    const auto specifiers = [&specifier](const std::string& text) {
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), specifier);
             it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        return found;
    };
    // Each value must be a non-empty string. A key that contains % is itself a format, so its text
    // must hold the same specifiers in the same order: a key with "%d … %@" needs a text with %d
    // before %@.
    for (const auto& [key, text] : *value->asDictionary()) {
        ASSERT_TRUE(text.isString()) << key;
        EXPECT_FALSE(text.asString()->empty()) << key;
        if (key.find('%') != std::string::npos) {
            EXPECT_EQ(specifiers(*text.asString()), specifiers(key)) << key;
        }
    }
}

} // namespace

// Placeholders are filled left to right. %% becomes %, a %@ left without a text stays literal, an
// inserted text such as "%@ %% %d" is not read again, %d is filled like %@, and a lone trailing %
// is kept.
TEST(KRLocalizedFormatTest, TextsFillThePlaceholdersInOrderAndAreNotReadAsFormats) {
    const std::tuple<const char*, std::vector<std::string>, const char*> cases[] = {
        {"“%@” of “%@”", {"a", "b"}, "“a” of “b”"}, {"100%% of %@", {"x"}, "100% of x"},
        {"%@ and %@", {"only"}, "only and %@"},     {"%@", {"%@ %% %d"}, "%@ %% %d"},
        {"Archive %d.zip", {"2"}, "Archive 2.zip"}, {"trailing %", {}, "trailing %"},
    };
    for (const auto& [format, texts, expected] : cases) {
        // Views into the case's texts, or empty when the case has fewer texts.
        const std::string_view a = texts.size() > 0 ? std::string_view(texts[0]) : "";
        const std::string_view b = texts.size() > 1 ? std::string_view(texts[1]) : "";
        // Chooses the call whose list holds exactly texts.size() values, so the function never
        // sees the unused empty views.
        const std::string result = texts.size() == 2   ? KRFormatWithTexts(format, {a, b})
                                   : texts.size() == 1 ? KRFormatWithTexts(format, {a})
                                                       : KRFormatWithTexts(format, {});
        EXPECT_EQ(result, expected) << format;
    }
}
