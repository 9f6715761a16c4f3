/*
 * Checks the regex prefilter, which takes a pattern and gives either a literal that every match
 * must contain or nothing. The tests use a table of patterns and their literals, a scan for the
 * literal past near-misses, and searches that use the prefilter compared with a plain ICU run over
 * the whole text.
 */
#include "editing/KRRegexPrefilter.h"
#include "editing/KRTextSearch.h"
#include "foundation/KRUTF8.h"

#include <gtest/gtest.h>

#include <unicode/uregex.h>

#include <optional>
#include <string>
#include <vector>

namespace kr {
namespace {

struct AnalysisCase {
    const char* pattern;
    bool caseSensitive;
    std::optional<std::string> literal;
};

// Where a pattern requires several literals, the longer one is expected: cd over a in ab?cd, and
// yz over x in x(abc)yz, where the group does not count. A lookbehind's x is no part of the match.
// Alternation, inline flags, \s, [^x], \n, backreferences, a single letter and letters searched
// without case all give no literal.
const std::vector<AnalysisCase> kAnalysisCases = {
    {"step[0-9]+\\(\\)", true, "step"},
    {"[a-z]+[0-9]+\\(\\);", true, "();"},
    {"ab?cd", true, "cd"},
    {"abc*", true, "ab"},
    {"ab+c", true, "ab"},
    {"ab{0,3}xy", true, "xy"},
    {"ab{2}", true, "ab"},
    {"x(abc)yz", true, "yz"},
    {"foo|bar", true, std::nullopt},
    {"(?i)foo", true, std::nullopt},
    {"foo\\s+bar", true, std::nullopt},
    {"foo[^x]bar", true, std::nullopt},
    {"foo\\nbar", true, std::nullopt},
    {"(a)\\1bc", true, std::nullopt},
    {"Word", false, std::nullopt},
    {"==>", false, "==>"},
    {"a", true, std::nullopt},
    {"^\\s*#include", true, std::nullopt},
    {"^#include <", true, "#include <"},
    {"(?<=x)abc", true, "abc"},
};

TEST(RegexPrefilterTest, FindsTheLiteralEveryMatchHolds) {
    for (const AnalysisCase& c : kAnalysisCases) {
        SCOPED_TRACE(c.pattern);
        auto prefilter = KRRegexPrefilter::analyze(KRUTF8ToUTF16(c.pattern), c.caseSensitive);
        if (!c.literal) {
            EXPECT_FALSE(prefilter.has_value());
            continue;
        }
        ASSERT_TRUE(prefilter.has_value());
        EXPECT_EQ(KRUTF16ToUTF8(prefilter->literal()), *c.literal);
    }
}

TEST(RegexPrefilterTest, ScanFindsEveryOccurrence) {
    // Units that share a low byte with the literal's must not make the scan skip an occurrence.
    auto prefilter = KRRegexPrefilter::analyze(u"ab\u0163c", true);
    ASSERT_TRUE(prefilter);
    std::u16string text = u"xx\u0161b\u0163c ab\u0163c \u0261b\u0163cab\u0163c";
    std::vector<size_t> found;
    // Restarting at at + 1 finds each next occurrence; a result of text.size() or more ends the
    // loop.
    for (size_t at = prefilter->find(text, 0); at < text.size(); at = prefilter->find(text, at + 1))
        found.push_back(at);
    EXPECT_EQ(found, (std::vector<size_t>{7, 16}));
}

// The search with the prefilter finds what a plain run of ICU over the whole text finds.
std::vector<KRRange> icuMatches(std::u16string_view text, std::u16string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    URegularExpression* regex =
        uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), UREGEX_MULTILINE, &error, &status);
    uregex_setText(regex, text.data(), static_cast<int32_t>(text.size()), &status);
    std::vector<KRRange> ranges;
    while (uregex_findNext(regex, &status)) {
        int32_t start = uregex_start(regex, 0, &status), end = uregex_end(regex, 0, &status);
        ranges.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
    }
    uregex_close(regex);
    return ranges;
}

TEST(RegexPrefilterTest, SameMatchesAsTheWholeTextSearch) {
    const std::u16string text = u"step1() step22();\nint stepx(); step3()\n  step4()$\r\nxstep5()step6()\n"
                                u"(?<=x)abc xabc\nab\nabc\u2028abcd end()";
    for (const char* pattern : {"step[0-9]+\\(\\)", "[a-z]+[0-9]+\\(\\);", "(?<=x)abc", "ab?cd?", "abc$",
                                "^  step", "\\bstep\\d", "end\\(\\)$", "[a-z]bc"}) {
        SCOPED_TRACE(pattern);
        std::vector<KRCodeEditorSearchResult> results;
        KRError error;
        // The options turn whole words off, make the search case and diacritic sensitive, and
        // treat the query as a regular expression. CR LF, a line separator and matches at line
        // ends test the anchors around the places where the literal is found.
        ASSERT_TRUE(
            KRTextSearch::search(text, KRUTF8ToUTF16(pattern), {false, true, true, true}, results, error));
        std::vector<KRRange> found;
        for (const auto& result : results)
            found.push_back(result.foundRange);
        EXPECT_EQ(found, icuMatches(text, KRUTF8ToUTF16(pattern)));
    }
}

} // namespace
} // namespace kr
