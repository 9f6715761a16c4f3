#include "KROnigurumaTestMatch.h"

#include "foundation/KRUTF8.h"
#include "syntax/KRRangeMatchResult.h"
#include "syntax/KRReplaceStringParser.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace kr;
using kr::test::KROnigurumaTestMatch;

namespace {

constexpr const char* kTwoWords = R"((\w+) (\w+))";

struct ExpandCase {
    std::string pattern;
    std::string subject;
    std::string templateString; // UTF-8 here; the range forms get it as UTF-16
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const ExpandCase& c) {
    return out << "template '" << c.templateString << "' for /" << c.pattern << "/ on '" << c.subject << "'";
}

class KRReplaceStringParserTest : public testing::TestWithParam<ExpandCase> {};

// Every row runs through both kinds of match: the Oniguruma region over the UTF-8 subject, and the same
// match as UTF-16 ranges relative to the subject placed after other text in a larger source.
TEST_P(KRReplaceStringParserTest, ExpandsTheTemplateForBothKindsOfMatch) {
    const ExpandCase& c = GetParam();
    const std::u16string expected = KRUTF8ToUTF16(c.expected);
    const KROnigurumaTestMatch match(c.pattern, c.subject);
    ASSERT_EQ(match.failure(), "") << c;
    EXPECT_EQ(match.replacementString(c.templateString), expected) << c;

    const std::u16string before = u"«not searched» ";
    const std::u16string source = before + KRUTF8ToUTF16(c.subject) + u" trailing";
    const std::vector<KRRange> ranges = match.utf16Ranges(0);
    const auto offset = static_cast<int32_t>(before.size());
    const std::u16string templateString = KRUTF8ToUTF16(c.templateString);
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(ranges, source, offset, templateString),
              expected)
        << c;
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(ranges, source, offset, templateString.data(),
                                                                static_cast<uint32_t>(templateString.size())),
              expected)
        << c;
}

INSTANTIATE_TEST_SUITE_P(
    GroupsAndEscapes, KRReplaceStringParserTest,
    testing::Values(ExpandCase{kTwoWords, "hello world", R"($2 $1)", "world hello"},
                    ExpandCase{kTwoWords, "hello world", R"($0!)", "hello world!"},
                    ExpandCase{kTwoWords, "hello world", R"($3)", ""},
                    ExpandCase{kTwoWords, "hello world", R"([$10])", "[]"},
                    ExpandCase{kTwoWords, "hello world", R"($00001)", "hello"},
                    ExpandCase{kTwoWords, "hello world", R"($99999999999999999999x)", "x"},
                    ExpandCase{kTwoWords, "hello world", R"(\$1)", "$1"},
                    ExpandCase{kTwoWords, "hello world", R"(\\)", "\\"},
                    ExpandCase{kTwoWords, "hello world", R"(\()", "("},
                    ExpandCase{kTwoWords, "hello world", R"(\q\Q)", "qQ"},
                    ExpandCase{kTwoWords, "hello world", R"(a\tb)", "a\tb"},
                    ExpandCase{kTwoWords, "hello world", R"(a\nb)", "a\nb"},
                    // A '$' or a backslash with nothing usable after it is an ordinary character.
                    ExpandCase{kTwoWords, "hello world", R"(x$)", "x$"},
                    ExpandCase{kTwoWords, "hello world", R"($)", "$"},
                    ExpandCase{kTwoWords, "hello world", R"($x)", "$x"},
                    ExpandCase{kTwoWords, "hello world", R"(x\)", "x\\"},
                    ExpandCase{kTwoWords, "hello world", R"(\)", "\\"},
                    ExpandCase{kTwoWords, "hello world", "", ""}));

INSTANTIATE_TEST_SUITE_P(
    Case, KRReplaceStringParserTest,
    testing::Values(
        ExpandCase{kTwoWords, "hello world", R"(\u$1)", "Hello"},
        ExpandCase{kTwoWords, "hello world", R"(\U$1\E!)", "HELLO!"},
        ExpandCase{kTwoWords, "hello world", R"(\uab)", "Ab"},
        ExpandCase{kTwoWords, "hello world", R"(\Uab\Ec)", "ABc"},
        ExpandCase{kTwoWords, "HELLO World", R"(\l$1)", "hELLO"},
        ExpandCase{kTwoWords, "HELLO World", R"(\L$1\E $2)", "hello World"},
        ExpandCase{kTwoWords, "hello world", R"(\E$1)", "hello"},
        // A direction replaces the other: \L after \u lowers the next character too.
        ExpandCase{kTwoWords, "hello world", R"(\u\Lab)", "ab"},
        // \u converts only the group's first character, even while \U is on; then no direction is left,
        // and what follows is copied as it is until the next \U or \L.
        ExpandCase{kTwoWords, "hello world", R"(\U\u$1x)", "Hellox"},
        ExpandCase{kTwoWords, "hello world", R"(\U$1 \l$2x\Uy)", "HELLO worldxY"},
        // A pending \u waits through escapes that copy a character, and is spent by '$' or '(' as
        // ordinary characters.
        ExpandCase{kTwoWords, "hello world", R"(\u\$a)", "$A"},
        ExpandCase{kTwoWords, "hello world", R"(\u\na)", "\nA"},
        ExpandCase{kTwoWords, "hello world", R"(\u$x)", "$x"},
        ExpandCase{kTwoWords, "hello world", R"(\u(a)", "(a"},
        ExpandCase{kTwoWords, "hello world", R"($1\u)", "hello"},
        // Full case mappings in the root locale; a surrogate pair is one character.
        ExpandCase{R"((\S+))", "straße", R"(\U$1)", "STRASSE"},
        ExpandCase{R"((\S+))", "ßa", R"(\u$1)", "SSa"}, ExpandCase{R"((\S+))", "İx", R"(\L$1)", "i\xCC\x87x"},
        ExpandCase{R"((\S+))", "ΣΑΣ", R"(\L$1)", "σας"}, ExpandCase{R"((\S+))", "𐐨x", R"(\u$1)", "𐐀x"},
        ExpandCase{R"((\S+))", "x", R"(\u𐐨\Uß)", "𐐀SS"}, ExpandCase{R"((\S+))", "x", R"(\Ufiñ)", "FIÑ"}));

INSTANTIATE_TEST_SUITE_P(
    Conditionals, KRReplaceStringParserTest,
    testing::Values(
        ExpandCase{kTwoWords, "hello world", R"((?2:two:none))", "two"},
        ExpandCase{kTwoWords, "hello world", R"((?2:two))", "two"},
        ExpandCase{kTwoWords, "hello world", R"((?1:yes:no)!)", "yes!"},
        ExpandCase{kTwoWords, "hello world", R"((?3:yes:no))", "no"},
        ExpandCase{kTwoWords, "hello world", R"((?99999999999:yes:no))", "no"},
        ExpandCase{kTwoWords, "hello world", R"((?1:$2 $1))", "world hello"},
        // Group 2 did not take part.
        ExpandCase{R"((\w+)(?: (\w+))?)", "hello", R"((?2:two:none))", "none"},
        ExpandCase{R"((\w+)(?: (\w+))?)", "hello", R"((?2:two))", ""},
        ExpandCase{R"((\w+)(?: (\w+))?)", "hello", R"([$2])", "[]"},
        ExpandCase{R"((\w+)(?: (\w+))?)", "hello", R"(\u$2x)", "X"},
        // Group 2 matched the empty text.
        ExpandCase{R"((\w+) (\w*))", "hello ", R"((?2:two:none))", "none"},
        ExpandCase{R"((\w+) (\w*))", "hello ", R"((?2:two))", ""},
        ExpandCase{R"((\w+) (\w*))", "hello ", R"(\u$2x)", "X"},
        // Nesting in either text, parentheses and escapes inside.
        ExpandCase{kTwoWords, "hello world", R"((?1:(?2:both:one):none))", "both"},
        ExpandCase{kTwoWords, "hello world", R"((?3:x:(?2:two:none)))", "two"},
        ExpandCase{kTwoWords, "hello world", R"((?1:f(x):g))", "f(x)"},
        ExpandCase{kTwoWords, "hello world", R"((?3:f(x):g(y)))", "g(y)"},
        ExpandCase{kTwoWords, "hello world", R"((?1:a\:b\)c))", "a:b)c"},
        ExpandCase{kTwoWords, "hello world", R"((?3:a:b:c))", "b:c"},
        // Case flags carry into and out of the chosen text.
        ExpandCase{kTwoWords, "hello world", R"(\U(?1:a:b)c)", "AC"},
        ExpandCase{kTwoWords, "hello world", R"((?1:\U)x$1)", "XHELLO"},
        // Not a complete conditional: the '(' is an ordinary character and reading goes on after it.
        ExpandCase{kTwoWords, "hello world", R"((?x)", "(?x"},
        ExpandCase{kTwoWords, "hello world", R"((?1)", "(?1"},
        ExpandCase{kTwoWords, "hello world", R"((?1:)", "(?1:"},
        ExpandCase{kTwoWords, "hello world", R"((?1:a)", "(?1:a"},
        ExpandCase{kTwoWords, "hello world", R"((?1:a:b)", "(?1:a:b"},
        ExpandCase{kTwoWords, "hello world", R"((?1:a\))", "(?1:a)"},
        ExpandCase{kTwoWords, "hello world", R"((?1:(?2:a))", "(?1:a"},
        ExpandCase{kTwoWords, "hello world", R"((?x:a))", "(?x:a)"},
        ExpandCase{kTwoWords, "hello world", R"((?:a))", "(?:a)"},
        ExpandCase{kTwoWords, "hello world", R"((1)$1)", "(1)hello"},
        ExpandCase{kTwoWords, "hello world", R"((?1x:a))", "(?1x:a)"},
        ExpandCase{kTwoWords, "hello world", R"((?)", "(?"},
        ExpandCase{kTwoWords, "hello world", R"(()", "("}));

INSTANTIATE_TEST_SUITE_P(
    TwoDigitGroups, KRReplaceStringParserTest,
    testing::Values(ExpandCase{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", R"($10)", "j"},
                    ExpandCase{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", R"($1-$11)", "a-k"},
                    ExpandCase{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", R"([$12])", "[]"},
                    ExpandCase{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", R"((?11:k:none))", "k"}));

// The editor's search looks at part of the text; its ranges count from the start of that part.
TEST(KRReplaceStringParserRangeTest, OffsetMovesTheRangesOntoTheSource) {
    const std::u16string source = u"first line\nhello world\n";
    const int32_t partStart = 11;
    const icu::UnicodeString part(source.data() + partStart, 11);
    UErrorCode error = U_ZERO_ERROR;
    icu::RegexMatcher matcher(u"(\\w+) (\\w+)", part, 0, error);
    ASSERT_TRUE(U_SUCCESS(error));
    ASSERT_TRUE(matcher.find(error));
    std::vector<KRRange> ranges;
    for (int32_t group = 0; group <= matcher.groupCount(); ++group) {
        const int32_t start = matcher.start(group, error);
        ranges.push_back(
            {static_cast<uint32_t>(start), static_cast<uint32_t>(matcher.end(group, error) - start)});
    }
    ASSERT_EQ(ranges[1], (KRRange{0, 5}));

    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(ranges, source, partStart, u"$2 $1"),
              u"world hello");
    // Without the offset the same ranges cut from the start of the source.
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(ranges, source, 0, u"$1"), u"first");

    // Ranges counted from further on need a negative offset.
    std::vector<KRRange> shifted = ranges;
    for (KRRange& range : shifted)
        range.location += 100;
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(shifted, source, partStart - 100, u"$2 $1"),
              u"world hello");
}

TEST(KRReplaceStringParserRangeTest, GroupsOutsideTheSourceInsertNothing) {
    const std::u16string source = u"hello world";
    const std::vector<KRRange> ranges = {{0, 11}, {0, 5}, {6, 5}, {KRNotFound, 0}};
    auto expand = [&](int32_t offset, std::u16string_view templateString) {
        return KRReplaceStringParser::replacementStringForResult(ranges, source, offset, templateString);
    };
    EXPECT_EQ(expand(0, u"[$1|$2|$3]"), u"[hello|world|]");
    EXPECT_EQ(expand(1, u"[$1|$2]"), u"[ello |]");  // group 2 would end past the source
    EXPECT_EQ(expand(-1, u"[$1|$2]"), u"[| worl]"); // group 1 would start before it
    EXPECT_EQ(expand(INT32_MAX, u"[$0](?0:yes:no)"), u"[]no");
    EXPECT_EQ(expand(INT32_MIN, u"[$0](?0:yes:no)"), u"[]no");
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(std::vector<KRRange>{}, source, 0, u"[$0]"),
              u"[]");
}

TEST(KRReplaceStringParserRangeTest, BufferTemplateReadsOnlyTheGivenLength) {
    const std::u16string source = u"hello world";
    const std::vector<KRRange> ranges = {{0, 11}, {0, 5}, {6, 5}};
    const char16_t buffer[] = {u'$', u'2', u'(', u'?', u'1', u':', u'x', u')'}; // not terminated
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(ranges, source, 0, buffer, 2), u"world");
    // Cut inside the conditional, the '(' is literal.
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(ranges, source, 0, buffer, 7), u"world(?1:x");
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(ranges, source, 0, buffer, 8), u"worldx");
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(ranges, source, 0, nullptr, 0), u"");
}

TEST(KRReplaceStringParserRangeTest, AnyMatchResultServes) {
    const std::u16string source = u"key = value";
    const std::vector<KRRange> ranges = {{0, 11}, {0, 3}, {6, 5}};
    const KRRangeMatchResult result(ranges, source, 0);
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(result, u"\\U$1\\E: $2"), u"KEY: value");
}

TEST(KRReplaceStringParserOnigurumaTest, IllFormedUTF8BecomesReplacementCharacters) {
    const KROnigurumaTestMatch match(kTwoWords, "hello world");
    ASSERT_EQ(match.failure(), "");
    EXPECT_EQ(match.replacementString("$1\xFF!"), u"hello\uFFFD!");
    // A region that does not fit the subject given with it yields nothing for the groups outside.
    EXPECT_EQ(match.replacementStringWithSourceString("hello", "[$1|$2]"), u"[hello|]");
}

// The user's locale must not change the result: Turkish would map 'i' to 'İ' and 'I' to 'ı'.
TEST(KRReplaceStringParserOnigurumaTest, CaseConversionIgnoresTheDefaultLocale) {
    const std::string previous = uloc_getDefault();
    UErrorCode error = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &error);
    ASSERT_TRUE(U_SUCCESS(error));
    const KROnigurumaTestMatch match(kTwoWords, "istanbul IZMIR");
    const std::u16string upper = match.replacementString(R"(\U$1)");
    const std::u16string lower = match.replacementString(R"(\L$2)");
    uloc_setDefault(previous.c_str(), &error);
    EXPECT_EQ(upper, u"ISTANBUL");
    EXPECT_EQ(lower, u"izmir");
}

} // namespace
