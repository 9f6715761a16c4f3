#include "KRCapturedLog.h"

#include "syntax/KRScopeSelector.h"
#include "syntax/KRSyntaxScopeScorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kr;
using kr::test::KRCapturedLog;

namespace {

// The weight of a match on the innermost scope, and on the scopes one to three steps further out.
constexpr double W0 = 17592186044416.0; // 2^44
constexpr double W1 = W0 / 32;
constexpr double W2 = W1 / 32;
constexpr double W3 = W2 / 32;

using Path = std::vector<std::string>;

struct ScoreCase {
    std::string selector;
    Path path;
    double score;
};

std::ostream& operator<<(std::ostream& out, const ScoreCase& c) {
    out << "'" << c.selector << "' against (";
    for (size_t i = 0; i < c.path.size(); ++i)
        out << (i ? ", '" : "'") << c.path[i] << "'";
    return out << ")";
}

class KRSyntaxScopeScorerTest : public testing::TestWithParam<ScoreCase> {};

TEST_P(KRSyntaxScopeScorerTest, ScoresTheSelectorAgainstThePath) {
    const ScoreCase& c = GetParam();
    KRCapturedLog log; // 'a,,b' logs; that has a test of its own
    const KRSyntaxScopeScorer scorer;
    const KRScopeSelector selector(c.selector);
    EXPECT_EQ(scorer.scoreOfScopeSelector(selector, c.path), c.score) << c;
    EXPECT_EQ(scorer.scopeSelector(selector, c.path), c.score > 0) << c;

    // The string forms agree whenever the path can be written as names joined by blanks.
    std::string pathString;
    for (size_t i = 0; i < c.path.size(); ++i)
        pathString += (i ? " " : "") + c.path[i];
    if (!c.path.empty()) {
        EXPECT_EQ(scorer.scoreOfScopeSelectorString(c.selector, pathString), c.score) << c;
        EXPECT_EQ(scorer.scopeSelectorString(c.selector, pathString), c.score > 0) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, KRSyntaxScopeScorerTest,
    testing::Values(
        // 'string' matches the innermost scope with 16 - 3 + 0 units; 'source.js' two steps out with
        // 16 - 1 + 1.
        ScoreCase{"source.js string",
                  {"source.js", "meta.function.js", "string.quoted.double.js"},
                  13 * W0 + 16 * W2},
        // '-' after the prefix is not a letter or digit, 's' is.
        ScoreCase{"meta.tag", {"meta.tag-name"}, 16 * W0}, ScoreCase{"meta.tag", {"meta.tags"}, 0},
        // The innermost 'stringy' ends the search before 'string.quoted' is tried.
        ScoreCase{"string", {"source.js", "string.quoted", "stringy"}, 0},
        ScoreCase{"source.php - (comment | string)", {"source.php"}, 16 * W0},
        ScoreCase{"source.php - (comment | string)", {"source.php", "comment.line"}, 0},
        ScoreCase{"source.php - (comment | string)", {"source.php", "string.quoted"}, 0},
        ScoreCase{"source.php - (comment | string)", {"source.php", "meta.embedded"}, 16 * W1},
        // Without an exclusion the parentheses are parts of names no real scope carries.
        ScoreCase{"(comment | string)", {"comment"}, 0}, ScoreCase{"(comment | string)", {"string"}, 0},
        ScoreCase{"(comment | string)", {"comment", "string"}, 0},
        ScoreCase{"(comment | string)", {"(comment", "|", "string)"}, 16 * W0 + 16 * W1 + 16 * W2},
        ScoreCase{"", {"source"}, 0}, ScoreCase{"   ", {"source"}, 0}, ScoreCase{"", {}, 0},
        ScoreCase{"- string", {"string"}, 0}, ScoreCase{"- string", {"source", "comment"}, 0},
        // The best alternative counts, whatever the order.
        ScoreCase{"a, b", {"b"}, 16 * W0}, ScoreCase{"b, a", {"b"}, 16 * W0},
        ScoreCase{"a, a.b", {"a.b"}, 16 * W0}, ScoreCase{"a.b, a", {"a.b"}, 16 * W0},
        ScoreCase{"a,,b", {"a"}, 16 * W0}, ScoreCase{"a,,b", {"b"}, 16 * W0}, ScoreCase{"a,,b", {"c"}, 0}));

INSTANTIATE_TEST_SUITE_P(
    Chains, KRSyntaxScopeScorerTest,
    testing::Values(
        // A prefix loses a unit per dot it leaves unmatched.
        ScoreCase{"a", {"a.b"}, 15 * W0}, ScoreCase{"a", {"a.b.c"}, 14 * W0},
        ScoreCase{"meta.tag-name", {"meta.tag-name.html"}, 15 * W0},
        // Matching is plain and case-sensitive; only a letter or digit after the prefix stops it.
        ScoreCase{"String", {"string"}, 0}, ScoreCase{"str", {"string"}, 0},
        ScoreCase{"string", {"string_x"}, 16 * W0},
        ScoreCase{"string", {"string\xC3\xA9"}, 16 * W0}, // the C library's test on a UTF-8 lead byte
        ScoreCase{"string", {"string9"}, 0},
        // Each step outwards divides by 32; elements match in order, not necessarily adjacent.
        ScoreCase{"a", {"a", "b"}, 16 * W1}, ScoreCase{"a", {"a", "b", "c", "d"}, 16 * W3},
        ScoreCase{"a c", {"a", "b", "c"}, 16 * W0 + 16 * W2}, ScoreCase{"c a", {"a", "b", "c"}, 0},
        ScoreCase{"a a", {"a"}, 0}, ScoreCase{"a a", {"a", "a"}, 16 * W0 + 16 * W1},
        // The stop holds even where a scope further out would have matched.
        ScoreCase{"a b", {"a", "b", "bc"}, 0},
        // The first scope from the inside that carries an element's prefix takes it.
        ScoreCase{"a b", {"a", "b", "b.c"}, 15 * W0 + 16 * W2},
        // A name with 16 or more dots beyond its element is no match.
        ScoreCase{"x", {"x.1.2.3.4.5.6.7.8.9.10.11.12.13.14"}, 2 * W0},
        ScoreCase{"x", {"x.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15"}, 1 * W0},
        ScoreCase{"x", {"x.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16"}, 0},
        ScoreCase{"x", {"x.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17"}, 0},
        ScoreCase{"x.1", {"x.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17"}, 0},
        ScoreCase{"x.1.2", {"x.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17"}, 1 * W0}));

INSTANTIATE_TEST_SUITE_P(
    Exclusions, KRSyntaxScopeScorerTest,
    testing::Values(ScoreCase{"text.html - source", {"text.html"}, 16 * W0},
                    ScoreCase{"text.html - source", {"text.html", "source.js"}, 0},
                    ScoreCase{"text.html -source", {"text.html", "source.js"}, 0},
                    // Written without the blank, the hyphen is part of one name.
                    ScoreCase{"text.html-source", {"text.html-source"}, 16 * W0},
                    ScoreCase{"text.html-source", {"text.html"}, 0},
                    ScoreCase{"source - comment", {"source", "string"}, 16 * W1},
                    ScoreCase{"a - b - c", {"a", "c"}, 0}, ScoreCase{"a - b - c", {"a", "b"}, 0},
                    ScoreCase{"a - b - c", {"a"}, 16 * W0},
                    // An exclusion ends only its own alternative.
                    ScoreCase{"a - b, b", {"a", "b"}, 16 * W0},
                    // A group as the positive part scores its best alternative.
                    ScoreCase{"(a | b) - c", {"b"}, 16 * W0}, ScoreCase{"(a | a.x) - c", {"a.x"}, 16 * W0},
                    ScoreCase{"(a | b) - c", {"b", "c"}, 0},
                    // Exclusion chains are chains: 'source string' excludes only a string inside source.
                    ScoreCase{"text - source string", {"text", "string"}, 16 * W1},
                    ScoreCase{"text - source string", {"text", "source", "string"}, 0},
                    // An empty group excludes nothing and, as the positive part, matches nothing.
                    ScoreCase{"a - ()", {"a"}, 16 * W0}, ScoreCase{"() - a", {"b"}, 0},
                    // Blanks at the end of the text still leave a group.
                    ScoreCase{"source.php - (comment | string) ", {"source.php", "comment.line"}, 0}));

TEST(KRSyntaxScopeScorerTest, PathStringsSplitAtEverySingleBlank) {
    const KRSyntaxScopeScorer scorer;
    EXPECT_EQ(scorer.scoreOfScopeSelectorString("source.js string",
                                                "source.js meta.function.js string.quoted.double.js"),
              13 * W0 + 16 * W2);
    // Two blanks make an empty name between them, one more step outwards.
    EXPECT_EQ(scorer.scoreOfScopeSelectorString("a b", "a b"), 16 * W0 + 16 * W1);
    EXPECT_EQ(scorer.scoreOfScopeSelectorString("a b", "a  b"), 16 * W0 + 16 * W2);
    EXPECT_EQ(scorer.scoreOfScopeSelectorString("a", ""), 0);
    EXPECT_FALSE(scorer.scopeSelectorString("a", ""));
    EXPECT_TRUE(scorer.scopeSelectorString("text.html - source", "text.html meta.tag"));
    EXPECT_FALSE(scorer.scopeSelectorString("text.html - source", "text.html source.css"));
}

TEST(KRSyntaxScopeScorerTest, ScoreSearchArrayScoresOneChain) {
    const KRSyntaxScopeScorer scorer;
    const Path path = {"source.js", "meta.function.js", "string.quoted.double.js"};
    EXPECT_EQ(scorer.scoreSearchArray(Path{"source.js", "string"}, path), 13 * W0 + 16 * W2);
    EXPECT_EQ(scorer.scoreSearchArray(Path{}, path), 0);
    EXPECT_EQ(scorer.scoreSearchArray(Path{"source.js"}, Path{}), 0);
    // Too many dots beyond the element make the chain's own sum negative.
    EXPECT_EQ(scorer.scoreSearchArray(Path{"x"}, Path{"x.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17"}), -W0);
}

TEST(KRSyntaxScopeScorerTest, EmptyAlternativesLogAtEachScoring) {
    const KRSyntaxScopeScorer scorer;
    const std::string expected = "Error in scope string: 'a,,b' - 0 is not a valid number of operands";
    KRCapturedLog log;
    const KRScopeSelector selector("a,,b");
    EXPECT_EQ(scorer.scoreOfScopeSelector(selector, Path{"a"}), 16 * W0);
    // Once for the compile, once for the scoring.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(scorer.scoreOfScopeSelector(selector, Path{"b"}), 16 * W0);
    EXPECT_TRUE(scorer.scopeSelector(selector, Path{"b"}));
    EXPECT_EQ(log.lines().size(), 4u);

    log.clear();
    EXPECT_EQ(scorer.scoreOfScopeSelector(KRScopeSelector("a,,,b"), Path{"c"}), 0);
    EXPECT_EQ(log.lines().size(), 4u) << "two empty alternatives: two lines at compile, two at scoring";
}

TEST(KRSyntaxScopeScorerTest, CountOfSubstringCountsNonOverlappingOccurrences) {
    EXPECT_EQ(KRSyntaxScopeScorer::countOfSubstring(".", "string.quoted.double.js"), 3u);
    EXPECT_EQ(KRSyntaxScopeScorer::countOfSubstring(".", "source"), 0u);
    EXPECT_EQ(KRSyntaxScopeScorer::countOfSubstring("aa", "aaaa"), 2u);
    EXPECT_EQ(KRSyntaxScopeScorer::countOfSubstring("aa", "aaa"), 1u);
    EXPECT_EQ(KRSyntaxScopeScorer::countOfSubstring("aba", "ababa"), 1u);
    EXPECT_EQ(KRSyntaxScopeScorer::countOfSubstring("abc", "ab"), 0u);
    EXPECT_EQ(KRSyntaxScopeScorer::countOfSubstring("x", ""), 0u);
    EXPECT_EQ(KRSyntaxScopeScorer::countOfSubstring("", "abc"), 0u);
}

} // namespace
