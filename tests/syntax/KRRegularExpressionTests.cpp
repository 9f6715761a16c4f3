#include "foundation/KRLog.h"
#include "syntax/KRRegularExpression.h"

#include "KRCapturedLog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace kr {
namespace {

using LogLines = test::KRCapturedLog;

// Where search finds the first match in [start, rangeEnd], or -1.
int firstMatch(const char* pattern, std::string_view subject, size_t start, size_t rangeEnd,
               unsigned options = KRRegexSearchOptionNone) {
    auto expression = KRRegularExpression::compile(pattern, KRRegexOptionCaptureGroup);
    EXPECT_NE(expression, nullptr) << pattern;
    if (!expression) return -2;
    KRRegexRegion region;
    return expression->search(subject, start, rangeEnd, region, options) ? region.begin(0) : -1;
}

TEST(KRRegularExpression, SearchFindsEveryMatchStartingInTheRangeBothEndsIncluded) {
    struct Case {
        const char* pattern;
        const char* subject;
        size_t start, rangeEnd;
        int expected;
    };
    const Case cases[] = {
        {"kw", "aaaaaaaakwbbbb", 2, 8, 8},   // fixed text that reaches past the range's end
        {"kw", "aaaaaaaakwbbbb", 2, 9, 8},   // ... and inside it
        {"<<(\\w+)", "x <<EOT", 0, 2, 2},    // a match starting right at the end
        {"kw", "aaaaaaaakwbbbb", 2, 7, -1},  // starting after the range
        {"b", "ab", 0, 1, 1},                // the last start of the range
        {"$", "ab", 0, 2, 2},                // the subject's end
        {"(?<=b)(?!c)", "abz", 0, 2, 2},     // an empty match at the end
        {"(?<=a)b", "ab", 1, 1, 1},          // look-behind sees text before the start
        {"b", "ab", 2, 1, -1},               // a start after the range's end
        {"b", "ab", 0, 3, -1},               // a range past the subject
        {"\xC3\xA9", "a\xC3\xA9x", 0, 1, 1}, // a character of two bytes at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstMatch(c.pattern, c.subject, c.start, c.rangeEnd), c.expected)
            << c.pattern << " in " << c.subject << " [" << c.start << ", " << c.rangeEnd << "]";
    }
}

// Published grammars put alternatives of different lengths inside look-behinds; they must compile and
// look back as far as each alternative needs.
TEST(KRRegularExpression, LookBehindsOfVaryingLengthCompileAndMatch) {
    const char* notAfterConst = "(?<!(?:^|[^$._[:alnum:]])const\\s)\\bx";
    EXPECT_EQ(firstMatch(notAfterConst, "const x; y.const x; x", 0, 21), 17);
    EXPECT_EQ(firstMatch("(?<=^return|[^.]return)\\s*/", "a.return /b/; return /c/", 0, 24), 20);
    EXPECT_EQ(firstMatch("(?<=a+)b", "aaab", 0, 4), 3);
}

TEST(KRRegularExpression, NotEmptyFindsTheFirstMatchThatTakesACharacter) {
    EXPECT_EQ(firstMatch("a*", "bba", 0, 3), 0);
    EXPECT_EQ(firstMatch("a*", "bba", 0, 3, KRRegexSearchOptionNotEmpty), 2);
    EXPECT_EQ(firstMatch("(?=x)", "axb", 0, 3, KRRegexSearchOptionNotEmpty), -1);
}

TEST(KRRegularExpression, RunawayBacktrackingGivesUpOnceLoggedAndSaysSo) {
    LogLines log;
    auto expression = KRRegularExpression::compile("(\\w+\\s?)*$", KRRegexOptionCaptureGroup);
    ASSERT_NE(expression, nullptr);
    const std::string subject = std::string(40, 'a') + "!";
    KRRegexRegion region;
    bool gaveUp = false;
    EXPECT_FALSE(expression->search(subject, 0, subject.size(), region, KRRegexSearchOptionNone, &gaveUp));
    EXPECT_TRUE(gaveUp);
    EXPECT_FALSE(expression->search(subject, 0, subject.size(), region));
    EXPECT_EQ(expression->matchAt(subject, 0, region), -1);
    EXPECT_EQ(log.count("gave up"), 1u);
    // An ordinary miss is no giving up.
    EXPECT_FALSE(expression->search("!!", 0, 0, region, KRRegexSearchOptionNone, &gaveUp));
    EXPECT_FALSE(gaveUp);
}

TEST(KRRegularExpression, LongSubjectsAreSearchedWithoutGivingUp) {
    // A string literal of a million characters backtracks once per character when unterminated.
    auto expression = KRRegularExpression::compile("\"(?:[^\"\\\\]|\\\\.)*\"", KRRegexOptionCaptureGroup);
    ASSERT_NE(expression, nullptr);
    const std::string subject = "x = \"" + std::string(1'000'000, 'a') + "\";";
    KRRegexRegion region;
    bool gaveUp = true;
    ASSERT_TRUE(expression->search(subject, 0, subject.size(), region, KRRegexSearchOptionNone, &gaveUp));
    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(region.end(0) - region.begin(0), 1'000'002);
}

TEST(KRRegularExpression, KnowsWhetherItAnchorsAtTheSearchStart) {
    const std::pair<const char*, bool> cases[] = {
        {"\\Gabc", true}, {"a|\\G", true}, {"\\\\G", false}, {"G", false}, {"\\\\\\G", true},
    };
    for (const auto& [pattern, expected] : cases) {
        auto expression = KRRegularExpression::compile(pattern);
        ASSERT_NE(expression, nullptr) << pattern;
        EXPECT_EQ(expression->anchorsAtSearchStart(), expected) << pattern;
    }
}

TEST(KRRegularExpression, KnowsWhetherItMatchesOnlyAtALineOrSearchStart) {
    const std::pair<const char*, bool> cases[] = {
        {"^abc", true},
        {"\\Gabc", true},
        {"(^|\\G)(\\s*)(`{3,}|~{3,})\\s*(?i:(nix)(\\s+[^`~]*)?$)", true},
        {"(?:\\G|^)a(b|c)", true},
        {"^a|b", false}, // b anywhere
        {"^?a", false},  // the anchor is optional
        {"(^|\\G)*a", false},
        {"(^|\\G|x)a", false},
        {"a^", false},
        {"\\^a", false},          // an escaped caret
        {"^[|]a", true},          // a bar in a class
        {"^[]|]a", true},         // a class beginning with "]"
        {"^[[:alpha:]|]a", true}, // a class inside a class
        {"^\\|a", true},          // an escaped bar
        {"^(a|b)c", true},        // a bar inside a group
        {"^a)|(b", false},        // not balanced
    };
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(KRRegularExpression::beginsAtLineOrSearchStartOnly(pattern), expected) << pattern;
    auto expression = KRRegularExpression::compile("(^|\\G)-");
    ASSERT_NE(expression, nullptr);
    EXPECT_TRUE(expression->matchesOnlyAtLineOrSearchStart());
}

TEST(KRRegularExpression, MatchAtHonoursTheSearchOptions) {
    auto expression = KRRegularExpression::compile("a*|b|\\Gc");
    ASSERT_NE(expression, nullptr);
    KRRegexRegion region;
    EXPECT_EQ(expression->matchAt("bab", 0, region), 0);
    EXPECT_EQ(expression->matchAt("bab", 0, region, KRRegexSearchOptionNotEmpty), 1);
    EXPECT_EQ(expression->matchAt("xc", 1, region, KRRegexSearchOptionNotEmpty), 1);
    EXPECT_EQ(
        expression->matchAt("xc", 1, region, KRRegexSearchOptionNotEmpty | KRRegexSearchOptionNotAtStart),
        -1);
}

TEST(KRRegularExpression, RegionsCopyTheirGroups) {
    auto expression = KRRegularExpression::compile("(a)(b)?", KRRegexOptionCaptureGroup);
    ASSERT_NE(expression, nullptr);
    KRRegexRegion found, copy;
    ASSERT_TRUE(expression->search("xa", 0, 2, found));
    copy.copyFrom(found);
    ASSERT_EQ(copy.count(), 3);
    EXPECT_EQ(copy.begin(1), 1);
    EXPECT_EQ(copy.begin(2), -1);
    ASSERT_TRUE(expression->search("ab", 0, 2, found));
    EXPECT_EQ(copy.begin(0), 1); // the copy is its own
}

} // namespace
} // namespace kr
