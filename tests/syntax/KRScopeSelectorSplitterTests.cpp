#include "syntax/KRScopeSelectorSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kr;

namespace {

using Separator = KRScopeSelectorSplitter::Separator;
using Pieces = std::vector<std::string>;

struct SplitCase {
    Separator separator;
    std::string text;
    Pieces expected;
};

class KRScopeSelectorSplitterTest : public testing::TestWithParam<SplitCase> {};

TEST_P(KRScopeSelectorSplitterTest, SplitsIntoThePiecesBetweenSeparators) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(KRScopeSelectorSplitter::split(c.text, c.separator), c.expected) << "text: '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Alternatives, KRScopeSelectorSplitterTest,
    testing::Values(
        // Whitespace around a separator belongs to it; at the ends of the text it stays.
        SplitCase{Separator::alternatives, "a, b", {"a", "b"}},
        SplitCase{Separator::alternatives, "a ,b", {"a", "b"}},
        SplitCase{Separator::alternatives, "a\t,\n b", {"a", "b"}},
        SplitCase{Separator::alternatives, " a , b ", {" a", "b "}},
        // Empty text, no separator, empty pieces at the start, in the middle and at the end.
        SplitCase{Separator::alternatives, "", {}}, SplitCase{Separator::alternatives, "a", {"a"}},
        SplitCase{Separator::alternatives, ",a", {"", "a"}},
        SplitCase{Separator::alternatives, " , a", {"", "a"}},
        SplitCase{Separator::alternatives, "a,", {"a"}}, SplitCase{Separator::alternatives, "a,,", {"a"}},
        SplitCase{Separator::alternatives, "a,,b", {"a", "", "b"}},
        // Separators only: every piece is an empty one at the end.
        SplitCase{Separator::alternatives, ",", {}}, SplitCase{Separator::alternatives, ", ,", {}},
        // Ill-formed UTF-8 is repaired, not searched: stray and cut bytes, overlong forms, surrogates and
        // values beyond U+10FFFF each become U+FFFD byte by byte.
        SplitCase{Separator::alternatives, "a\xFF, b\xE2", {"a\xEF\xBF\xBD", "b\xEF\xBF\xBD"}},
        SplitCase{Separator::alternatives,
                  "\xC0\xAC,\xE2\x82",
                  {"\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}},
        SplitCase{
            Separator::alternatives,
            "\xED\xA0\x80,\xF4\x90\x80\x80",
            {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
        SplitCase{Separator::alternatives,
                  "\xF0\x90\x90\xA8, \xF4\x8F\xBF\xBF",
                  {"\xF0\x90\x90\xA8", "\xF4\x8F\xBF\xBF"}}));

INSTANTIATE_TEST_SUITE_P(
    Exclusions, KRScopeSelectorSplitterTest,
    testing::Values(SplitCase{Separator::exclusion, "text.html - source", {"text.html", "source"}},
                    SplitCase{Separator::exclusion, "text.html -source", {"text.html", "source"}},
                    // A hyphen right after a word character (letter, digit, underscore) is part of a name.
                    SplitCase{Separator::exclusion, "meta.tag-name", {"meta.tag-name"}},
                    SplitCase{Separator::exclusion, "text.html- source", {"text.html- source"}},
                    SplitCase{Separator::exclusion, "a1-b", {"a1-b"}},
                    SplitCase{Separator::exclusion, "a_-b", {"a_-b"}},
                    SplitCase{Separator::exclusion, "\xC3\xA9-b", {"\xC3\xA9-b"}},
                    // After punctuation or at the start of the text it separates.
                    SplitCase{Separator::exclusion, "a.-b", {"a.", "b"}},
                    SplitCase{Separator::exclusion, "a)-b", {"a)", "b"}},
                    SplitCase{Separator::exclusion, "- string", {"", "string"}},
                    SplitCase{Separator::exclusion, "-string", {"", "string"}},
                    SplitCase{Separator::exclusion, "a - b - c", {"a", "b", "c"}},
                    SplitCase{Separator::exclusion, "a --b", {"a", "", "b"}},
                    SplitCase{Separator::exclusion, "a -", {"a"}}, SplitCase{Separator::exclusion, "", {}}));

INSTANTIATE_TEST_SUITE_P(
    DescendantsAndGroups, KRScopeSelectorSplitterTest,
    testing::Values(SplitCase{Separator::descendant, "source.js string", {"source.js", "string"}},
                    SplitCase{Separator::descendant, "a \t\n b", {"a", "b"}},
                    SplitCase{Separator::descendant,
                              "a\xC2\xA0"
                              "b",
                              {"a", "b"}},
                    SplitCase{Separator::descendant, " a", {"", "a"}},
                    SplitCase{Separator::descendant, "a ", {"a"}},
                    SplitCase{Separator::groupAlternatives, "a | b", {"a", "b"}},
                    SplitCase{Separator::groupAlternatives, "a|b|c", {"a", "b", "c"}},
                    SplitCase{Separator::groupAlternatives, "|a", {"", "a"}},
                    SplitCase{Separator::groupAlternatives, "a |", {"a"}},
                    SplitCase{Separator::groupAlternatives, "", {}}));

} // namespace
