/*
 * Checks how a symbol list preference rewrites symbol text with a program of s/pattern/format/
 * commands, and what it does when the program is malformed. Most tests build a preference through
 * preferenceWith and compare what transformSymbolString returns for UTF-8 or UTF-16 text; one
 * loads such a program from a property-list file through KRSyntaxPreferences. A second table calls
 * KRSymbolTransformation::scanSubstitutions directly to check how a program is cut into pieces.
 * KRCapturedLog gathers log lines, so tests can count faults with countLines and keep expected
 * errors out of the output. The last tests run random and truncated programs and check only that
 * each ends with well-formed text of bounded length.
 */
#include "KRCapturedLog.h"

#include "foundation/KRUTF8.h"
#include "syntax/KRSymbolTransformation.h"
#include "syntax/KRSyntaxPreferences.h"
#include "syntax/KRSyntaxSymbolListPreference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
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
using Substitution = KRSymbolTransformation::Substitution;

// Counts the captured lines that contain the fragment anywhere. A line counts once however often
// the fragment occurs in it, and an empty fragment counts every line.
size_t countLines(const KRCapturedLog& log, std::string_view fragment) {
    size_t count = 0;
    for (const std::string& line : log.lines())
        count += line.find(fragment) != std::string::npos;
    return count;
}

// Fixes every argument but the program, so rows differ only in it. std::nullopt gives a preference
// with no transformation, which the first rows expect to leave text byte for byte as it is.
KRSyntaxSymbolListPreference preferenceWith(std::optional<std::string> transformation) {
    return KRSyntaxSymbolListPreference("Symbols", "source.test", std::move(transformation), true);
}

// ---------------------------------------------------------------------------------------------------------
// Transformations applied to symbols.

struct TransformCase {
    // Also becomes the gtest name of the row, so it must be unique and use only letters, digits
    // and underscores.
    const char* label;
    // Both std::nullopt and an empty string stand for no program; the first two rows expect the
    // same untouched result from either.
    std::optional<std::string> transformation;
    std::string input;
    std::string expected;
};

// Prints only the label, so a failure names its row instead of dumping strings full of line breaks
// and raw bytes.
std::ostream& operator<<(std::ostream& stream, const TransformCase& row) {
    return stream << row.label;
}

class KRSyntaxSymbolListTransformTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(KRSyntaxSymbolListTransformTest, RewritesTheSymbol) {
    const TransformCase& row = GetParam();
    KRCapturedLog log; // compile errors of some rows are expected; keep them out of the output
    const KRSyntaxSymbolListPreference preference = preferenceWith(row.transformation);
    // value_or prints "(none)" for a missing program; an empty program prints nothing after the
    // colon.
    EXPECT_EQ(preference.transformSymbolString(row.input), row.expected)
        << "transformation: " << row.transformation.value_or("(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Transformations, KRSyntaxSymbolListTransformTest,
    ::testing::Values(
        // Without a program the text stays exactly as it is.
        TransformCase{"NoTransformation", std::nullopt, "\n  foo\n", "\n  foo\n"},
        TransformCase{"EmptyTransformation", "", "\r\nfoo\n", "\r\nfoo\n"},
        // With one, line breaks at both ends go first, blanks stay.
        TransformCase{"CommentOnlyTrimsLineBreaks", "# nothing to do", "\r\n\n  foo \n\n", "  foo "},
        TransformCase{"OtherLineSeparatorsAreLineBreaksToo", "#", "\u2028foo\u2029\u0085", "foo"},
        TransformCase{"InnerLineBreaksStay", "#", "a\nb\n", "a\nb"},
        TransformCase{"AnchorsSeeTheTrimmedText", "s/^/>/;s/$/</", "\nfoo\n", ">foo<"},
        // The program's commands.
        TransformCase{"LeadingBlanksThenParameters", R"(s/^\s*//;s/\s*\(.*$//)", "  foo (int a)", "foo"},
        TransformCase{"CommandsApplyInOrder", "s/a/b/;s/b/c/", "ab", "cc"},
        TransformCase{"EscapedSlashInPattern", R"(s/a\/b/x/)", "a/b and a/b", "x and x"},
        TransformCase{"EscapedSlashInFormat", R"(s/-/\//)", "a-b", "a/b"},
        TransformCase{"EscapedBackslashBeforeTheSlash", R"(s/a\\/x/)", R"(a\b)", "xb"},
        TransformCase{"CommentRunsToTheLineFeed", "# s/a/b/\ns/c/d/ # s/d/e/", "acd", "add"},
        TransformCase{"HashInsidePatternIsPattern", "s/#//", "a#b#", "ab"},
        TransformCase{"OptionLettersAreSkipped", "s/a/b/i", "aA", "bA"},
        TransformCase{"OptionLettersBeforeTheNextCommand", "s/a/b/g;s/c/d/gi", "ac", "bd"},
        TransformCase{"LettersBeforeACommandAreSkipped", "xs/a/b/", "a", "b"},
        TransformCase{"CapitalSIsNoCommand", "S/a/b/", "a", "a"},
        TransformCase{"SFollowedByABlankIsNoCommand", "s /a/b/", "a", "a"},
        // Every match is replaced, the last character included.
        TransformCase{"BothOfTwo", "s/a/b/", "aa", "bb"}, TransformCase{"AllOfThree", "s/a/b/", "aaa", "bbb"},
        TransformCase{"LastCharacter", "s/_/ /", "foo_bar_", "foo bar "},
        TransformCase{"AnExpansionEqualToItsMatchDoesNotEndTheCommand", "s/(a|b)/a/", "abab", "aaaa"},
        TransformCase{"ReplacingWithTheSameTextEnds", "s/a/a/", "aaa", "aaa"},
        TransformCase{"WholeMatchReinsertedEnds", "s/.*/$0/", "foo", "foo"},
        TransformCase{"NoReSearchInsideTheReplacement", "s/a/aa/", "aba", "aabaa"},
        TransformCase{"MatchesAreFoundInTheTextBeforeTheCommand", "s/(?<=a)b/a/", "abbb", "aabb"},
        // Empty matches: the search moves one character on, so the command ends.
        TransformCase{"EmptyMatchesBetweenCharacters", "s/x*/-/", "abc", "-a-b-c-"},
        TransformCase{"EmptyMatchRightAfterAMatch", "s/b*/-/", "abc", "-a--c-"},
        TransformCase{"InsertBeforeCapitals", "s/(?=[A-Z])/ /", "fooBarBaz", "foo Bar Baz"},
        TransformCase{"EmptyPattern", "s//./", "ab", ".a.b."},
        TransformCase{"EmptyMatchStepsOverAWholeCharacter", "s/x*/-/", "\xF0\x9F\x98\x80\xC3\xA9",
                      "-\xF0\x9F\x98\x80-\xC3\xA9-"},
        TransformCase{"StartAnchorOnly", "s/^/> /", "foo", "> foo"},
        TransformCase{"EndAnchorOnly", "s/$/;/", "foo", "foo;"},
        TransformCase{"TrailingBlanks", R"(s/\s+$//)", "foo  ", "foo"},
        // Malformed commands.
        TransformCase{"UnclosedFormat", "s/a/b", "a", "a"}, TransformCase{"UnclosedPattern", "s/a", "a", "a"},
        TransformCase{"PatternClosedOnlyByAnEscapedSlash", R"(s/a\/)", "a", "a"},
        TransformCase{"CompleteCommandsBeforeAnUnclosedOne", "s/a/b/;s/c/d", "ac", "bc"},
        TransformCase{"PatternThatDoesNotCompileIsSkipped", "s/(/x/;s/a/b/", "(a", "(b"},
        TransformCase{"OnlyBrokenCommands", "s/[/x/;s/a/b", "\n[a\n", "[a"},
        // The format.
        TransformCase{"SwapGroups", R"(s/(\w+) (\w+)/$2 $1/)", "hello world", "world hello"},
        TransformCase{"PlainGroupsCaptureBesideNamedOnes", R"(s/(?<word>\w+) (\w+)/$2:$1/)", "hello world",
                      "world:hello"},
        TransformCase{"MissingGroupInsertsNothing", "s/(a)/[$2$10]/", "a", "[]"},
        TransformCase{"TabAndLineFeed", R"(s/ /\t/;s/,/\n/)", "a b,c", "a\tb\nc"},
        TransformCase{"EscapedDollar", R"(s/a/\$1/)", "a", "$1"},
        TransformCase{"EscapedBackslashInFormat", R"(s/a/\\/)", "a", "\\"},
        TransformCase{"DollarWithoutDigits", "s/a/$x$/", "a", "$x$"},
        TransformCase{"UpperFirst", R"(s/(\w+)/\u$1/)", "foo bar", "Foo Bar"},
        TransformCase{"LowerFirst", R"(s/(\w+)/\l$1/)", "FOO", "fOO"},
        TransformCase{"UpperUntilEnd", R"(s/(\w+)/\U$1\E!/)", "ab cd", "AB! CD!"},
        TransformCase{"LowerText", R"(s/(\w+)/\L$1 X/)", "FOO", "foo x"},
        TransformCase{"CaseOfNonASCIILetters", R"(s/(\w+)/\U$1/)", "café", "CAFÉ"},
        TransformCase{"UpperFirstOfAnAccentedWord", R"(s/(\w+)/\u$1/)", "élan", "Élan"},
        TransformCase{"CaseMappingsAreFull", R"(s/(\w+)/\U$1/)", "straße", "STRASSE"},
        TransformCase{"ConditionalMatched", "s/(a)?b/(?1:A:none)/", "ab", "A"},
        TransformCase{"ConditionalNotMatched", "s/(a)?b/(?1:A:none)/", "b", "none"},
        TransformCase{"ConditionalWithoutElse", "s/(a)?b/[(?1:A)]/", "b", "[]"},
        TransformCase{"NestedConditionals", "s/(a)?(b)?c/(?1:(?2:AB:A):(?2:B:none))/", "abc ac bc c",
                      "AB A B none"},
        TransformCase{"UnclosedConditionalIsLiteral", "s/a/(?1:x/", "a", "(?1:x"},
        TransformCase{"NonBMPCharacters", "s/\xF0\x9F\x98\x80/:)/",
                      "a\xF0\x9F\x98\x80"
                      "b",
                      "a:)b"}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.label); });

TEST(KRSyntaxSymbolListPreferenceTest, ATransformationFromABundleFileRewritesSymbols) {
    // A random number in the folder name keeps concurrent runs from writing into the same folder.
    const fs::path folder =
        fs::temp_directory_path() / ("quillomat-symbols-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    std::ofstream(folder / "Symbol List.tmPreferences", std::ios::binary)
        << R"({ name = "Symbol List: Functions"; scope = "source.c entity.name.function";
  settings = {
    showInSymbolList = 1;
    symbolTransformation = "
      s/^\\s*//;       # leading blanks
      s/\\s*\\(.*$//;  # the parameters
      s/^(\\w)/\\u$1/;
    ";
  };
  uuid = "5D7C3E28-0000-4000-8000-000000000001"; })";
    KRSyntaxPreferences preferences;
    preferences.loadSyntaxPreference(folder / "Symbol List.tmPreferences");
    // The folder is removed before the preference is queried, so the checks below show that
    // everything needed was read at load time.
    fs::remove_all(folder);

    // Innermost scope last. The selector "source.c entity.name.function" matches it with
    // meta.function.c between its two elements.
    const std::vector<std::string> scope = {"source.c", "meta.function.c", "entity.name.function.c"};
    // A null result means no loaded preference matched the path; the ASSERT stops the test there
    // instead of dereferencing it.
    const KRSyntaxSymbolListPreference* preference = preferences.symbolListPreferenceForScope(scope);
    ASSERT_NE(preference, nullptr);
    EXPECT_TRUE(preference->showInSymbolList());
    EXPECT_EQ(preference->transformSymbolString(std::string_view("  main (int argc)\n")), "Main");
    EXPECT_EQ(preference->transformSymbolString(std::u16string_view(u"\n\tgrüß (void)")), u"Grüß");
}

TEST(KRSyntaxSymbolListPreferenceTest, TextsOfTheDocumentAreTransformedAsUTF16) {
    const KRSyntaxSymbolListPreference preference = preferenceWith(R"(s/(\w+)/<$1>/)");
    // The emoji is not a word character and stays outside the brackets; the accented letters count
    // as word characters, so "été" is bracketed whole.
    EXPECT_EQ(preference.transformSymbolString(std::u16string_view(u"a \U0001F600 \u00e9t\u00e9\n")),
              u"<a> \U0001F600 <\u00e9t\u00e9>");
    // A lone surrogate cannot be searched; it becomes a replacement character.
    const std::u16string lone = {u'x', 0xD800, u'y'};
    // The replacement character is not a word character, so it splits the text into two words,
    // each bracketed on its own.
    EXPECT_EQ(preference.transformSymbolString(std::u16string_view(lone)), u"<x>\uFFFD<y>");
    // Without a program even a lone surrogate stays.
    EXPECT_EQ(preferenceWith(std::nullopt).transformSymbolString(std::u16string_view(lone)), lone);
}

TEST(KRSyntaxSymbolListPreferenceTest, MalformedUTF8IsRepairedBeforeSearching) {
    const KRSyntaxSymbolListPreference preference = preferenceWith("s/b/B/");
    // "\xC3" is a lead byte with no continuation byte and "\xFF" is never valid in UTF-8; the 'b'
    // between them is still found and replaced.
    const std::string result = preference.transformSymbolString(std::string_view("a\xC3"
                                                                                 "b\xFF"));
    // Each bad byte has become the three bytes EF BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(result, "a\xEF\xBF\xBD"
                      "B\xEF\xBF\xBD");
}

// ---------------------------------------------------------------------------------------------------------
// Scanning a program.

struct ScanCase {
    const char* label;
    std::string program;
    // Rows give complete only where it is false and rely on the default of Substitution everywhere
    // else.
    std::vector<Substitution> expected;
};

std::ostream& operator<<(std::ostream& stream, const ScanCase& row) {
    return stream << row.label;
}

class KRSyntaxSymbolListScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(KRSyntaxSymbolListScanTest, FindsTheSubstitutionsAsWritten) {
    const ScanCase& row = GetParam();
    // Pieces come back as written, escapes included; unescaping is not this function's job, as
    // EscapesStayInBothPieces shows.
    const std::vector<Substitution> found = KRSymbolTransformation::scanSubstitutions(row.program);
    // The size is asserted first, so the indexed loop below never reads past the end of either
    // vector.
    ASSERT_EQ(found.size(), row.expected.size()) << row.program;
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].pattern, row.expected[i].pattern) << i;
        EXPECT_EQ(found[i].format, row.expected[i].format) << i;
        EXPECT_EQ(found[i].complete, row.expected[i].complete) << i;
    }
}

// Outside a command every character that does not begin "s/" is skipped: in "xs/a/b/gys/c/d/;" the
// 'x' and the 'gy' are passed over, giving two substitutions. An unclosed command at the end is
// still reported, marked incomplete.
INSTANTIATE_TEST_SUITE_P(
    Programs, KRSyntaxSymbolListScanTest,
    ::testing::Values(
        ScanCase{"Empty", "", {}}, ScanCase{"One", "s/a/b/", {{"a", "b"}}},
        ScanCase{"EscapesStayInBothPieces", R"(s/a\/b/x\/y/g;)", {{R"(a\/b)", R"(x\/y)"}}},
        ScanCase{"EscapedBackslashThenSlash", R"(s/a\\/b/)", {{R"(a\\)", "b"}}},
        ScanCase{"EmptyPieces", "s///", {{"", ""}}},
        ScanCase{"BackToBack", "s/a/b/s/c/d/", {{"a", "b"}, {"c", "d"}}},
        ScanCase{"OptionsAndOtherLettersBetween", "xs/a/b/gys/c/d/;", {{"a", "b"}, {"c", "d"}}},
        ScanCase{"DoubleS", "ss/a/b/", {{"a", "b"}}},
        ScanCase{"SlashBeforeTheCommand", "/s/a/b/", {{"a", "b"}}}, ScanCase{"CapitalS", "S/a/b/", {}},
        ScanCase{"CommentLine", "#s/a/b/\ns/c/d/", {{"c", "d"}}},
        ScanCase{"CommentWithoutLineFeed", "s/a/b/ # s/c/d/", {{"a", "b"}}},
        ScanCase{"CommentAfterCarriageReturnStillRunsToLineFeed", "# x\rs/a/b/\ns/c/d/", {{"c", "d"}}},
        ScanCase{"HashInsidePieces", "s/#/#/", {{"#", "#"}}},
        ScanCase{"LineFeedInsidePattern", "s/a\nb/c/", {{"a\nb", "c"}}},
        ScanCase{"UnclosedFormat", "s/a/b", {{"a", "b", false}}},
        ScanCase{"UnclosedPattern", "s/a", {{"a", "", false}}},
        ScanCase{"BackslashAtTheEnd", "s/a/b\\", {{"a", "b\\", false}}},
        ScanCase{"UnclosedAfterComplete", "s/a/b/;s/c", {{"a", "b"}, {"c", "", false}}},
        ScanCase{"SAtTheEnd", "s", {}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------------------
// Faults are reported once, when the preference is made, and never stop the symbol list.

TEST(KRSyntaxSymbolListPreferenceTest, FaultsAreLoggedOnceWhenThePreferenceIsMade) {
    KRCapturedLog log;
    // Three commands: 'a(' does not compile, 's/b/c/' is sound, and 's/d/e' is not closed.
    const KRSyntaxSymbolListPreference preference = preferenceWith("s/a(/x/;s/b/c/;s/d/e");
    EXPECT_EQ(countLines(log, "a("), 1u) << "the pattern that does not compile";
    EXPECT_EQ(countLines(log, "not closed"), 1u);
    // Two lines, one per fault; the sound command logs nothing.
    EXPECT_EQ(log.lines().size(), 2u);
    // Cleared so that the check after the loop sees only what transforming logs.
    log.clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(preference.transformSymbolString(std::string_view("abd")), "acd");
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST(KRSyntaxSymbolListPreferenceTest, ATransformationThatKeepsDoublingTheTextIsHeldAtTheLimit) {
    std::string program;
    // Each command doubles the whole text, because $0 is the full match of '.*'.
    for (int i = 0; i < 40; ++i)
        program += "s/.*/$0$0/;";
    KRCapturedLog log;
    const KRSyntaxSymbolListPreference preference = preferenceWith(program);
    const std::string result = preference.transformSymbolString(std::string_view("ab"));
    // Doubling goes on while a command adds no more than the limit, then every further one is left out.
    EXPECT_EQ(result.size(), 2 * KRSymbolTransformation::maximumGrowth);
    // Doubling copies the text and never inserts any other character.
    EXPECT_EQ(result.find_first_not_of("ab"), std::string::npos);
    // At least one line, since each of the many refused commands may log its own.
    EXPECT_GE(countLines(log, "would lengthen"), 1u);
}

TEST(KRSyntaxSymbolListPreferenceTest, SeveralThreadsTransformWithOnePreference) {
    const KRSyntaxSymbolListPreference preference = preferenceWith(R"(s/^\s*//;s/(\w+)/\U$1/;s/x*/./)");
    // Trace: leading blanks go ("ab cd"), words become upper case ("AB CD"), then 'x*' matches
    // empty before each character and at the end: ".A.B. .C.D.".
    const std::string expected = preference.transformSymbolString(std::string_view("  ab cd"));
    ASSERT_EQ(expected, ".A.B. .C.D.");
    // One counter per thread, so no two threads ever write the same int.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                failures[t] += preference.transformSymbolString(std::string_view("  ab cd")) != expected;
        });
    // Every thread is joined before the failures are read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// ---------------------------------------------------------------------------------------------------------
// Random and truncated programs: every one must end, and give well-formed text of bounded length.

std::string randomPieces(std::mt19937& random, int maximumCount) {
    // Pieces mix parts of commands, escapes, regex and format syntax, valid multi-byte characters
    // and the malformed bytes "\xFF" and "\xC3", so the scanner, the regex compiler and UTF-8
    // repair all get faulty input. "/" appears twice, which doubles the chance of drawing it.
    static const std::vector<std::string> pieces = {"s/",   "/",        "/",
                                                    "\\",   "\\/",      ";",
                                                    " ",    "\n",       "#",
                                                    "g",    "a",        "b",
                                                    "(",    ")",        "?",
                                                    "*",    "+",        ".",
                                                    "^",    "$",        "$1",
                                                    "$0",   "\\u",      "\\U",
                                                    "\\L",  "\\E",      "(?1:",
                                                    ":",    "[",        "]",
                                                    "{2,}", "|",        "\\s",
                                                    "\\w",  "(?=",      "(?<=",
                                                    "x*",   "\xC3\xA9", "\xF0\x9F\x98\x80",
                                                    "\xFF", "\xC3"};
    std::string text;
    // The bounds are inclusive, so empty texts are drawn too.
    const int count = std::uniform_int_distribution<int>(0, maximumCount)(random);
    for (int i = 0; i < count; ++i)
        text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    return text;
}

// Half of the programs are commands of random pieces, cut short at a random point; the rest random pieces.
std::string randomProgram(std::mt19937& random) {
    // An odd draw returns free-form pieces that may contain no command at all.
    if (random() % 2) return randomPieces(random, 24);
    std::string program;
    const int commands = std::uniform_int_distribution<int>(1, 4)(random);
    for (int i = 0; i < commands; ++i)
        program +=
            "s/" + randomPieces(random, 5) + "/" + randomPieces(random, 4) + "/" + randomPieces(random, 1);
    // One program in three is cut at a random byte, which may fall inside an escape, a multi-byte
    // character or a command, or leave nothing.
    if (random() % 3 == 0) program.resize(std::uniform_int_distribution<size_t>(0, program.size())(random));
    return program;
}

std::string randomInput(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "a", "b", "ab", " ", "(", ")", "\n", "\r", "x", "/", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\\"};
    std::string input;
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i)
        input += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    return input;
}

void expectSound(const std::string& program, const std::string& input) {
    const KRSyntaxSymbolListPreference preference = preferenceWith(program);
    const std::string result = preference.transformSymbolString(std::string_view(input));
    // An empty program must leave even malformed input untouched, so well-formedness is not
    // checked on this path.
    if (program.empty()) {
        EXPECT_EQ(result, input) << "without a program the text stays as it is, malformed or not";
        return;
    }
    // Every scanned substitution counts toward the bound, complete or not, which keeps the bound
    // generous.
    const size_t commands = KRSymbolTransformation::scanSubstitutions(program).size();
    EXPECT_TRUE(KRIsWellFormedUTF8(result)) << "program: " << program << "\ninput: " << input;
    // Repairing malformed input may triple its length; each command adds at most the limit.
    EXPECT_LE(result.size(), 3 * input.size() + commands * KRSymbolTransformation::maximumGrowth)
        << "program: " << program;
}

TEST(KRSyntaxSymbolListPreferenceTest, RandomProgramsEndWithWellFormedText) {
    // A fixed seed makes every run draw the same programs; it is printed and traced so that a
    // failure can be replayed.
    const uint32_t seed = 20240611;
    std::cout << "random program seed: " << seed << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    KRCapturedLog log; // most random programs are faulty and say so
    // Each iteration draws its program first and its input second, so the sequence stays the same
    // for a given seed.
    for (int i = 0; i < 4000; ++i)
        expectSound(randomProgram(random), randomInput(random));
}

TEST(KRSyntaxSymbolListPreferenceTest, EveryPrefixOfAProgramIsHandled) {
    const std::vector<std::string> programs = {
        R"(s/^\s*//;s/\s*\(.*$//  # parameters)",
        R"(s/(?<name>\w+)\s*=\s*(.*)/\U$1\E (?2:= $2:empty)/g;)"
        "\n# comment s/a/b/\n"
        R"(s/a\/b\\/c\/d/;s/x*/-/)",
        R"(s/(a)?(b)?c/(?1:(?2:AB:A):(?2:B:none))/;s/(\w)/\u$1\l/)",
    };
    KRCapturedLog log;
    // Lengths run from zero to the full size, so the empty program, the whole program and every
    // cut inside an escape, a conditional or a comment are all tried.
    for (const std::string& program : programs)
        for (size_t length = 0; length <= program.size(); ++length)
            for (const char* input : {"", "  abc (x) = 1", "a/b\\ c", "ac bc abc"})
                expectSound(program.substr(0, length), input);
}

} // namespace
