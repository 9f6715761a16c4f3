// Runs the built quillomat-cli on fixture files in a temporary folder, with --root and --resources pointing
// into that folder so that nothing of the user's is read.

#include "KRCliProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Strings and escapes, nested scopes, keywords, line comments and "def name" definitions.
constexpr std::string_view kGrammar = R"json({
    "name": "G",
    "scopeName": "source.g",
    "fileTypes": ["g"],
    "patterns": [
        {"name": "comment.line.g", "match": "#.*$"},
        {"name": "string.quoted.g", "begin": "(\")", "end": "(\")",
         "beginCaptures": {"1": {"name": "punctuation.definition.string.g"}},
         "endCaptures": {"1": {"name": "punctuation.definition.string.g"}},
         "patterns": [{"name": "constant.character.escape.g", "match": "\\\\."}]},
        {"match": "\\b(def)\\s+(\\w+)",
         "captures": {"1": {"name": "keyword.g"}, "2": {"name": "entity.name.function.g"}}},
        {"name": "keyword.g", "match": "\\b(if|end)\\b"},
        {"match": "@(\\w+)", "captures": {"1": {"comment": "a capture without a name"}}}
    ]
})json";

// Shows entity.name.function scopes in the symbol list and puts "fn " in front of each name.
constexpr std::string_view kFunctionsPreference = R"json({
    "name": "Functions",
    "scope": "entity.name.function",
    "settings": {"showInSymbolList": 1, "symbolTransformation": "s/^/fn /"}
})json";

// The nameless first entry gives the page colours; keywords are red and bold, strings green and
// italic.
constexpr std::string_view kTheme = R"json({
    "name": "Test Theme",
    "settings": [
        {"settings": {"background": "#101010", "foreground": "#E0E0E0"}},
        {"name": "Keyword", "scope": "keyword", "settings": {"foreground": "#FF0000", "fontStyle": "bold"}},
        {"name": "String", "scope": "string", "settings": {"foreground": "#00FF00", "fontStyle": "italic"}}
    ]
})json";

using Result = kr::test::KRCliResult;

// Creates missing parent folders and writes in binary, so CR LF and NUL bytes reach the file as
// given.
void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Splits on '\n' without the newline. A trailing newline adds no empty last line, so one stderr
// message counts as one line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

// Each test gets a fresh mkdtemp folder. It holds bundles/G.bundle with info.plist and the
// grammar, plus empty root and resources folders; TearDown removes it.
class KRCliTest : public ::testing::Test {
protected:
    fs::path folder;
    fs::path bundles;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillomat-cli-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so `pattern` then names the folder it made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        bundles = folder / "bundles";
        write(bundles / "G.bundle" / "info.plist",
              R"({"name": "G", "uuid": "6A1F2C44-0B1E-4D8A-9C55-2F1E7D3B9A01"})");
        write(bundles / "G.bundle" / "Syntaxes" / "g.json", kGrammar);
        fs::create_directories(folder / "root");
        fs::create_directories(folder / "resources");
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        fs::remove_all(folder, ignored);
    }

    // quillomat-cli --root ROOT --resources RESOURCES arguments..., its status, stdout and stderr.
    Result run(std::vector<std::string> arguments) {
        // --root and --resources always point inside the test folder; KRRunCli also puts its
        // stdout and stderr files there.
        std::vector<std::string> all = {"--root", (folder / "root").string(), "--resources",
                                        (folder / "resources").string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return kr::test::KRRunCli(all, folder);
    }

    // Writes `text` to folder/name and runs tokens on it with the test bundles; `more` is appended
    // after --bundles.
    Result tokens(const std::string& name, std::string_view text, std::vector<std::string> more = {}) {
        write(folder / name, text);
        std::vector<std::string> arguments = {"tokens", (folder / name).string(), "--bundles",
                                              bundles.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments);
    }
};

// A non-BMP character counts two units, CR LF is left out of the line, the empty line prints nothing and
// the last line has no delimiter.
constexpr std::string_view kSample = "if \"x\xF0\x9F\x98\x80\\\"y\" end\r\n"
                                     "\xF0\x9F\x98\x80 if # note\r\n"
                                     "\r\n"
                                     "end";
constexpr std::string_view kSampleTokens =
    "1\t0\t2\tsource.g keyword.g\n"
    "1\t2\t3\tsource.g\n"
    "1\t3\t4\tsource.g string.quoted.g punctuation.definition.string.g\n"
    "1\t4\t7\tsource.g string.quoted.g\n"
    "1\t7\t9\tsource.g string.quoted.g constant.character.escape.g\n"
    "1\t9\t10\tsource.g string.quoted.g\n"
    "1\t10\t11\tsource.g string.quoted.g punctuation.definition.string.g\n"
    "1\t11\t12\tsource.g\n"
    "1\t12\t15\tsource.g keyword.g\n"
    "2\t0\t3\tsource.g\n"
    "2\t3\t5\tsource.g keyword.g\n"
    "2\t5\t6\tsource.g\n"
    "2\t6\t12\tsource.g comment.line.g\n"
    "4\t0\t3\tsource.g keyword.g\n";

TEST_F(KRCliTest, TokensPrintsEachRunOfALineInUTF16OffsetsWithoutTheLineEnd) {
    const Result result = tokens("sample.g", kSample);
    // Status 0 with nothing on stderr, and exactly the runs above.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kSampleTokens);
}

TEST_F(KRCliTest, TokensUsesTheGrammarNamedByScopeWhateverTheFileIsCalled) {
    const Result guessed = tokens("sample.txt", kSample);
    // Without --scope the grammar is chosen by file type; .txt matches none, which gives status 1,
    // no output and one error line.
    EXPECT_EQ(guessed.status, 1) << "no grammar claims .txt and there is no text.plain";
    EXPECT_EQ(guessed.out, "");
    EXPECT_EQ(lines(guessed.err).size(), 1u) << guessed.err;

    // --scope picks G despite the .txt name, and the output is the same.
    const Result named = tokens("sample.txt", kSample, {"--scope", "source.g"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, kSampleTokens);
}

TEST_F(KRCliTest, TokensMergesNeighboursOfTheSamePathAndPrintsNothingForAnEmptyFile) {
    // The unnamed capture splits the parser's segments without changing the path.
    const Result merged = tokens("merge.g", "x @abc y\n@d");
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, "1\t0\t8\tsource.g\n2\t0\t2\tsource.g\n");

    // An empty file has no runs: status 0 and nothing printed.
    const Result empty = tokens("empty.g", "");
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
}

TEST_F(KRCliTest, TokensFindsGrammarsInTheUsersFolderWithoutBundlesOption) {
    fs::create_directories(folder / "root" / "Documents" / "#Quillomat");
    // Moves the bundle into root/Documents/#Quillomat and omits --bundles; the grammar is still
    // found there.
    fs::rename(bundles / "G.bundle", folder / "root" / "Documents" / "#Quillomat" / "G.bundle");
    write(folder / "user.g", "if\n");
    const Result result = run({"tokens", (folder / "user.g").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "1\t0\t2\tsource.g keyword.g\n");
}

TEST_F(KRCliTest, InvalidUTF8BecomesOneReplacementCharacter) {
    // 0xFF is one U+FFFD (one unit), so "if" starts at 2.
    const Result result = tokens("bad.g", "\xFF if");
    EXPECT_EQ(result.status, 0) << result.err;
    // FFFD and the space form the run 0–2 in source.g; "if" follows at 2–4 as a keyword.
    EXPECT_EQ(result.out, "1\t0\t2\tsource.g\n1\t2\t4\tsource.g keyword.g\n");
}

TEST_F(KRCliTest, SymbolsListsTransformedSymbolsWithLineAndRangeInTheText) {
    // Adds the preference to the bundle, so "def name" captures become symbols.
    write(bundles / "G.bundle" / "Preferences" / "Functions.tmPreferences", kFunctionsPreference);
    write(folder / "defs.g", "def alpha\r\nx\r\n\xF0\x9F\x98\x80 def gamma\n");
    const Result result = run({"symbols", (folder / "defs.g").string(), "--bundles", bundles.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // "def alpha\r\n" is 11 units, "x\r\n" 3; the emoji 2, so gamma starts at 14 + 7.
    EXPECT_EQ(result.out, "1\t4\t9\tfn alpha\n3\t21\t26\tfn gamma\n");
}

TEST_F(KRCliTest, SymbolsWithoutPreferencesListNothing) {
    write(folder / "defs.g", "def alpha\n");
    // Without the preference no scope is shown in the symbol list, so nothing is printed and the
    // status is still 0.
    const Result result = run({"symbols", (folder / "defs.g").string(), "--bundles", bundles.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(KRCliTest, AMissingFileIsOneLineOnStandardErrorAndStatusOne) {
    // Every command must report a missing file the same way: status 1, empty stdout, one stderr
    // line naming the file.
    for (const char* command : {"tokens", "symbols", "highlight"}) {
        const Result result = run({command, (folder / "absent.g").string(), "--bundles", bundles.string()});
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_EQ(result.out, "") << command;
        ASSERT_EQ(lines(result.err).size(), 1u) << command << ": " << result.err;
        EXPECT_NE(result.err.find("absent.g"), std::string::npos) << result.err;
    }
}

TEST_F(KRCliTest, AnUnknownGrammarIsOneLineOnStandardErrorAndStatusOne) {
    // A --scope no grammar has fails the same way, and the line names the scope.
    const Result result = tokens("sample.g", kSample, {"--scope", "source.nothing"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("source.nothing"), std::string::npos) << result.err;
}

TEST_F(KRCliTest, AnUnknownThemeIsOneLineOnStandardErrorAndStatusOne) {
    write(folder / "sample.g", kSample);
    // A --theme that no loaded theme is named fails the same way, and the line names the theme.
    const Result result = run({"highlight", (folder / "sample.g").string(), "--bundles", bundles.string(),
                               "--theme", "No Such Theme"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("No Such Theme"), std::string::npos) << result.err;
}

TEST_F(KRCliTest, AMissingBundleFolderIsOneLineOnStandardErrorAndStatusOne) {
    write(folder / "sample.g", kSample);
    // A --bundles folder that does not exist fails the same way, and the line names the folder.
    const Result result =
        run({"tokens", (folder / "sample.g").string(), "--bundles", (folder / "no-bundles").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("no-bundles"), std::string::npos) << result.err;
}

TEST_F(KRCliTest, WrongArgumentsGiveStatusTwo) {
    write(folder / "sample.g", kSample);
    // Status 2 covers usage errors. These are tokens without a file, --theme on tokens, --scope
    // without a value, an unknown --format and an unknown command.
    EXPECT_EQ(run({"tokens"}).status, 2);
    EXPECT_EQ(run({"tokens", (folder / "sample.g").string(), "--theme", "X"}).status, 2);
    EXPECT_EQ(run({"tokens", (folder / "sample.g").string(), "--scope"}).status, 2);
    EXPECT_EQ(run({"highlight", (folder / "sample.g").string(), "--format", "pdf"}).status, 2);
    EXPECT_EQ(run({"colour", (folder / "sample.g").string()}).status, 2);
}

// Adds the test theme in the user's folder and a two-line page whose string holds <, & and quotes
// to escape.
class KRCliHighlightTest : public KRCliTest {
protected:
    void SetUp() override {
        KRCliTest::SetUp();
        write(folder / "root" / "Documents" / "#Quillomat" / "Test.tmTheme", kTheme);
        write(folder / "page.g", "if \"a<b&c\"\nend");
    }
    Result highlight(std::vector<std::string> more) {
        std::vector<std::string> arguments = {"highlight", (folder / "page.g").string(), "--bundles",
                                              bundles.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments);
    }
};

TEST_F(KRCliHighlightTest, HTMLHasTheThemesColoursFontStylesAndEscapedText) {
    const Result result = highlight({"--theme", "Test Theme", "--format", "html"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string& page = result.out;
    // The colours come out as lower-case hex, the text is escaped as &quot; &lt; &amp;, and the
    // newline stays between spans. The last span closes just before </pre>.
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page;
    EXPECT_NE(page.find("background-color:#101010"), std::string::npos) << page;
    EXPECT_NE(page.find("color:#e0e0e0"), std::string::npos) << page;
    EXPECT_NE(page.find("<span style=\"color:#ff0000;font-weight:bold\">if</span> "), std::string::npos)
        << page;
    EXPECT_NE(page.find("<span style=\"color:#00ff00;font-style:italic\">&quot;a&lt;b&amp;c&quot;</span>\n"
                        "<span style=\"color:#ff0000;font-weight:bold\">end</span></pre>"),
              std::string::npos)
        << page;
    EXPECT_TRUE(page.ends_with("</html>\n"));
}

TEST_F(KRCliHighlightTest, TheOnlyThemeIsTheDefaultAndANSIUsesTwentyFourBitColours) {
    // No --theme given, so the only loaded theme is used.
    const Result result = highlight({"--format", "ansi"});
    EXPECT_EQ(result.status, 0) << result.err;
    // SGR 0 resets, then 1 is bold or 3 italic. 38;2 and 48;2 give the foreground and background
    // as decimal RGB, so #FF0000 is 255;0;0 and #101010 is 16;16;16.
    EXPECT_NE(result.out.find("\x1b[0;1;38;2;255;0;0;48;2;16;16;16mif"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\x1b[0;3;38;2;0;255;0;48;2;16;16;16m\"a<b&c\""), std::string::npos)
        << result.out;
    // Two lines of output for the page's two lines.
    EXPECT_EQ(lines(result.out).size(), 2u);
}

// NUL, BEL, ESC, DEL and the C1 CSI (U+009B) would break a page and steer a terminal; each shows as one
// U+FFFD in both formats, in the text and in a string, while tabs stay.
TEST_F(KRCliHighlightTest, ControlCharactersAreWrittenVisiblyInBothFormats) {
    using namespace std::string_view_literals;
    // The sv literal keeps the NUL inside the length. ESC starts "[31m" in the string, and
    // \xc2\x9b is U+009B in UTF-8.
    write(folder / "page.g", "if\t\"a\0b\x1b[31mc\x07\"\nend \x7f\xc2\x9b!"sv);
    for (const std::string format : {"html", "ansi"}) {
        const Result result = highlight({"--format", format});
        EXPECT_EQ(result.status, 0) << result.err;
        std::string text;
        // What is left once the ANSI sequences of the format itself are taken out.
        for (size_t i = 0; i < result.out.size(); ++i) {
            // Any ESC left in the output belongs to the format, since the page's own ESC is
            // replaced. Each sequence is skipped up to its final 'm' or 'K'.
            if (format == "ansi" && result.out[i] == '\x1b') {
                const size_t end = result.out.find_first_of("mK", i);
                ASSERT_NE(end, std::string::npos) << result.out;
                i = end;
                continue;
            }
            text += result.out[i];
        }
        for (const char control : {'\0', '\x07', '\x1b', '\x7f'})
            EXPECT_EQ(text.find(control), std::string::npos) << format << ": " << int(control);
        EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << format;
        const std::string quote = format == "html" ? "&quot;" : "\"";
        EXPECT_NE(text.find('\t'), std::string::npos) << format << ": " << text;
        // NUL, ESC and BEL each become one U+FFFD (EF BF BD). "[31m" after the ESC stays as plain
        // text, and the closing quote follows in each format's own form.
        EXPECT_NE(text.find("a\xEF\xBF\xBD"
                            "b\xEF\xBF\xBD[31mc\xEF\xBF\xBD" +
                            quote),
                  std::string::npos)
            << format << ": " << text;
        // DEL and U+009B become two U+FFFD in a row before "!".
        EXPECT_NE(text.find("\xEF\xBF\xBD\xEF\xBF\xBD!"), std::string::npos) << format << ": " << text;
    }
}

TEST_F(KRCliHighlightTest, VintageIsTheDefaultThemeWhenItIsLoaded) {
    write(
        folder / "root" / "Documents" / "#Quillomat" / "V.tmTheme",
        R"({"name": "Vintage", "settings": [{"settings": {"background": "#FFFFF0", "foreground": "#000080"}},
              {"name": "Keyword", "scope": "keyword", "settings": {"foreground": "#0000FF",
                                                                  "fontStyle": "underline"}}]})");
    // With no --theme and no --format the output is HTML in the Vintage colours.
    const Result result = highlight({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("background-color:#fffff0"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("<span style=\"color:#0000ff;text-decoration:underline\">if</span>"),
              std::string::npos)
        << result.out;
    // "Test Theme" sorts before "Vintage", and its #101010 is absent, so the default is not the
    // first theme by name.
    EXPECT_EQ(result.out.find("#101010"), std::string::npos) << "not the first theme by name";
}

// info prints what opening each file would find, in the order given; a file that cannot be read is one
// line on stderr and status 1, the others are still printed.
TEST_F(KRCliTest, InfoPrintsDecisionEncodingLineEndsGrammarAndLinesPerFile) {
    // A UTF-16LE byte-order mark, then "if\r\n" in 16-bit units; the explicit length 10 keeps the
    // NUL bytes. Expected: UTF-16, CRLF, source.g from the .g suffix, and 2 lines, the empty one
    // after the break included.
    write(folder / "utf16.g", std::string("\xFF\xFE"
                                          "i\0f\0\r\0\n\0",
                                          10));
    // 0xE9 is not valid UTF-8 here, so the file reads as Latin 1. It has CRLF and two lines, and
    // .txt falls back to text.plain.
    write(folder / "latin.txt", "caf\xE9\r\nend");
    // NUL bytes make it binary, still reported with UTF-8, LF and one line.
    write(folder / "data.bin", std::string("abcd\0\0\0", 7));
    write(folder / "empty.txt", "");
    // One CR, one LF and one CR LF: reported as Mac (CR), with 4 lines counting the empty one
    // after the last break.
    write(folder / "mixed.txt", "a\rb\nc\r\n");
    const Result result = run({"info", (folder / "utf16.g").string(), (folder / "latin.txt").string(),
                               (folder / "missing.txt").string(), (folder / "data.bin").string(),
                               (folder / "empty.txt").string(), (folder / "mixed.txt").string(), "--bundles",
                               bundles.string()});
    // Status 1 comes from missing.txt alone; the other five are printed in the order given and the
    // missing one only on stderr.
    EXPECT_EQ(result.status, 1);
    const std::string f = folder.string();
    EXPECT_EQ(result.out, f + "/utf16.g\ttext\tUnicode (UTF-16)\tWindows (CRLF)\tsource.g\t2\n" + f +
                              "/latin.txt\ttext\tWestern (ISO Latin 1)\tWindows (CRLF)\ttext.plain\t2\n" + f +
                              "/data.bin\tbinary\tUnicode (UTF-8)\tUnix (LF)\ttext.plain\t1\n" + f +
                              "/empty.txt\ttext\tUnicode (UTF-8)\tUnix (LF)\ttext.plain\t1\n" + f +
                              "/mixed.txt\ttext\tUnicode (UTF-8)\tMac (CR)\ttext.plain\t4\n");
    EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("missing.txt"), std::string::npos);
}

TEST_F(KRCliTest, InfoNeedsAFile) {
    const Result result = run({"info"});
    // Without a file info is a usage error: status 2 and empty stdout.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
}

// A named pipe would block a read for ever and /dev/zero never ends: both are refused before anything reads
// them, with a message that says what they are, by every command.
TEST_F(KRCliTest, WhatIsNoRegularFileIsRefusedUnreadWithWhatItIs) {
    fs::create_directories(folder / "resources" / "Strings");
    // Copies the source tree's English strings into the resources folder the program is pointed
    // at; the messages below are matched in that wording.
    fs::copy_file(fs::path(QUILLOMAT_SOURCE_DIR) / "resources" / "Strings" / "en.json",
                  folder / "resources" / "Strings" / "en.json");
    // A named pipe with no writer would block a reader's open.
    ASSERT_EQ(::mkfifo((folder / "pipe.g").c_str(), 0600), 0);
    // Each case pairs a path with the message expected for it; the bundles folder itself serves as
    // the folder case.
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "pipe.g").string(), "“pipe.g” is a named pipe, not a file."},
        {"/dev/zero", "“zero” is a device, not a file."},
        {bundles.string(), "“bundles” is a folder."},
    };
    for (const auto& [path, message] : cases) {
        // Each of the four commands must refuse each path with status 1, no stdout and one stderr
        // line holding the message.
        for (const char* command : {"tokens", "symbols", "highlight", "info"}) {
            const Result result = run({command, path, "--bundles", bundles.string()});
            EXPECT_EQ(result.status, 1) << command << " " << path;
            EXPECT_EQ(result.out, "");
            ASSERT_EQ(lines(result.err).size(), 1u) << result.err;
            EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        }
    }
}

} // namespace
