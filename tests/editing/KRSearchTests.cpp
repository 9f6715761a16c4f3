/*
 * Tests searching and replacing in the editor model and in KRTextSearch. A table gives the exact
 * ranges each query finds under each set of options. Further tests cover a bad expression that
 * must leave everything as it was, replacing one result and replacing all with their undo steps
 * and change notices, plain searches split into pieces, and results found lazily after the first
 * piece. Random texts are checked against a per-character folding definition. KREditorFixture
 * builds a model from UTF-8 text, and u16 converts the queries.
 */
#include "KREditingTestSupport.h"
#include "editing/KRTextSearch.h"

#include <gtest/gtest.h>

#include "KRTestSeeds.h"

#include <random>
#include <vector>

namespace kr {
namespace {

using test::KREditorFixture;
using test::u16;

// Expected ranges are a location and a length in UTF-16 units.
struct SearchCase {
    const char* name;
    const char* text;
    const char* query;
    KRSearchOptions options;
    std::vector<KRRange> expected;
};

// The fields are, in order: whole words, case sensitive, diacritic sensitive, regular expression,
// as the table's results show. kPlain keeps the type's defaults, which PlainCaseSensitive shows to
// be case sensitive.
constexpr KRSearchOptions kPlain{};
constexpr KRSearchOptions kWhole{true, true, true, false};
constexpr KRSearchOptions kNoCase{false, false, true, false};
constexpr KRSearchOptions kNoDiacritics{false, true, false, false};
constexpr KRSearchOptions kNeither{false, false, false, false};
constexpr KRSearchOptions kRegex{false, true, true, true};
constexpr KRSearchOptions kRegexNoCase{false, false, true, true};
constexpr KRSearchOptions kRegexWhole{true, true, true, true};

// É and é are one unit each. The query e finds both only if case and diacritics are both ignored,
// and finds only é at 2 if just diacritics are ignored. For e plus a combining acute, the match
// takes the mark too, giving length 2. For whole words, cats and concat are skipped while cat_ and
// (cat) count. The text's own line feeds match, never the terminator. a* on ab matches a, then the
// empty strings at 1 and 2, each empty match moving one unit on.
const std::vector<SearchCase> kSearchCases = {
    {"Plain", "abcabc", "bc", kPlain, {{1, 2}, {4, 2}}},
    {"PlainDoesNotOverlap", "aaaa", "aa", kPlain, {{0, 2}, {2, 2}}},
    {"PlainCaseSensitive", "Abc abc", "abc", kPlain, {{4, 3}}},
    {"PlainCaseInsensitive", "Abc abc", "abc", kNoCase, {{0, 3}, {4, 3}}},
    {"AccentNeedsBothInsensitive", "\xC3\x89t\xC3\xA9", "e", kNeither, {{0, 1}, {2, 1}}},
    {"AccentCaseInsensitiveOnly", "\xC3\x89t\xC3\xA9", "e", kNoCase, {}},
    {"AccentDiacriticInsensitiveOnly", "\xC3\x89t\xC3\xA9", "e", kNoDiacritics, {{2, 1}}},
    {"DecomposedAccentIsPartOfTheMatch", "e\xCC\x81x", "e", kNoDiacritics, {{0, 2}}},
    {"WholeWordBetweenBlanks", "cat concat cats cat_ (cat)", "cat", kWhole, {{0, 3}, {16, 3}, {22, 3}}},
    {"LineFeedButNeverTheTerminator", "a\nb\n", "\n", kPlain, {{1, 1}, {3, 1}}},
    {"Regex", "a1 b22 c333", "[a-z](\\d+)", kRegex, {{0, 2}, {3, 3}, {7, 4}}},
    {"RegexAnchorsAtLines", "ab\nab", "^a", kRegex, {{0, 1}, {3, 1}}},
    {"RegexDollarAtLineEnd", "ab\nab", "b$", kRegex, {{1, 1}, {4, 1}}},
    {"RegexCaseInsensitive", "Ab ab", "ab", kRegexNoCase, {{0, 2}, {3, 2}}},
    {"RegexEmptyMatchesAdvance", "ab", "a*", kRegex, {{0, 1}, {1, 0}, {2, 0}}},
    {"RegexWholeWord", "cat concat", "cat", kRegexWhole, {{0, 3}}},
    {"EmptyQuery", "abc", "", kPlain, {}},
    {"EmptyText", "", "a", kPlain, {}},
};

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsExactlyTheseRanges) {
    const SearchCase& c = GetParam();
    KREditorFixture f(c.text);
    KRError error;
    EXPECT_TRUE(f.model->searchForString(u16(c.query), c.options, error)) << error.description;
    std::vector<KRRange> found;
    for (const auto& result : f.model->searchResults())
        found.push_back(result.foundRange);
    EXPECT_EQ(found, c.expected);
}

// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Editing, Search, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchTest, BadExpressionReportsAndChangesNothing) {
    KREditorFixture f("abc abc");
    KRError error;
    ASSERT_TRUE(f.model->searchForString(u"abc", kPlain, error));
    // The valid search fills the results first, so the failed one with an unclosed group must also
    // clear them. With no results left, replace-all changes nothing and leaves no undo step.
    EXPECT_FALSE(f.model->searchForString(u"(ab", kRegex, error));
    EXPECT_FALSE(error.description.empty());
    EXPECT_TRUE(f.model->searchResults().empty());
    f.model->replaceAllWithText(u"x");
    EXPECT_EQ(f.text(), "abc abc");
    EXPECT_FALSE(f.model->canUndo());
}

TEST(SearchTest, ReplaceOneWithTemplateAndClearsResults) {
    KREditorFixture f("key=value");
    KRError error;
    ASSERT_TRUE(f.model->searchForString(u"(\\w+)=(\\w+)", kRegex, error));
    auto results = f.model->searchResults();
    ASSERT_EQ(results.size(), 1u);
    // \U upper-cases everything up to \E, so $2 (value) becomes VALUE, followed by the literal ':
    // ' and $1 (key). The result is 10 units long, so the caret lands at 10, and the results are
    // cleared.
    f.model->replaceSearchResult(results[0], u"\\U$2\\E: $1");
    EXPECT_EQ(f.text(), "VALUE: key");
    EXPECT_TRUE(f.model->searchResults().empty());
    EXPECT_EQ(f.model->selectedRange(), (KRRange{10, 0}));
}

// Replace-all with 15 and with 16 results: the same text, one undo step either way, and from 16 results on
// one change of the document.
class ReplaceAll : public ::testing::TestWithParam<int> {};

// Counts the change notices the model sends while this object observes it.
struct ChangeCounter : KRCodeEditorContentModelObserver {
    int changes = 0;
    void contentDidChange(const KRCodeEditorChange&) override { ++changes; }
};

TEST_P(ReplaceAll, OneUndoStep) {
    const int n = GetParam();
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "k" + std::to_string(i) + "=v;\n";
    KREditorFixture f(text);
    // The typed # leaves a step on the undo stack before the replace. One undo that lands exactly
    // on # plus the text therefore shows the replacements formed one step. The observer is
    // attached after the # so that it is not counted.
    f.type("#");
    ChangeCounter counter;
    f.model->setObserver(&counter);
    KRError error;
    ASSERT_TRUE(f.model->searchForString(u"k(\\d+)=", kRegex, error));
    ASSERT_EQ(f.model->searchResults().size(), static_cast<size_t>(n));
    f.model->replaceAllWithText(u"key$1 := ");
    f.endEvent();
    EXPECT_EQ(counter.changes, n <= 15 ? n : 1);
    std::string expected = "#";
    for (int i = 0; i < n; ++i)
        expected += "key" + std::to_string(i) + " := v;\n";
    EXPECT_EQ(f.text(), expected);
    EXPECT_TRUE(f.model->searchResults().empty());
    f.model->undo();
    EXPECT_EQ(f.text(), "#" + text);
    f.model->redo();
    EXPECT_EQ(f.text(), expected);
    EXPECT_EQ(f.model->checkInvariants(), "");
    // Detaches the local counter before it is destroyed.
    f.model->setObserver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Editing, ReplaceAll, ::testing::Values(1, 15, 16, 40));

TEST(SearchTest, ReplaceAllLineFeedsJoinsLinesWithoutTrailingBlank) {
    KREditorFixture f("one\ntwo");
    KRError error;
    // Only the line feed between the two lines is a result. The terminator is never matched, so no
    // trailing blank appears.
    ASSERT_TRUE(f.model->searchForString(u"\n", kPlain, error));
    f.model->replaceAllWithText(u" ");
    EXPECT_EQ(f.text(), "one two");
}

TEST(SearchTest, ReplaceAllByNothingEmptiesTheText) {
    std::string text(40, 'x');
    KREditorFixture f(text);
    KRError error;
    // There are forty results, one for every unit of the text. Afterwards the empty text must
    // still pass checkInvariants, and one undo restores all of it.
    ASSERT_TRUE(f.model->searchForString(u"x", kPlain, error));
    f.model->replaceAllWithText(u"");
    EXPECT_EQ(f.text(), "");
    EXPECT_EQ(f.model->checkInvariants(), "");
    f.model->undo();
    EXPECT_EQ(f.text(), text);
}

// Pieces of a search without a regular expression, put together, are the whole search, wherever the
// pieces end: in the middle of accents, of case folds and of whole-word checks.
TEST(SearchTest, PiecesTogetherAreTheWholeSearch) {
    const std::u16string text = u16("\xC3\x89t\xC3\xA9 cat Cat e\xCC\x81 concat cAT \xC3\xA9 cat_ e cat\n");
    for (const char* query : {"e", "cat", "t"}) {
        for (KRSearchOptions options : {kPlain, kWhole, kNoCase, kNoDiacritics, kNeither}) {
            SCOPED_TRACE(std::string(query) + " " + std::to_string(options.caseSensitive) +
                         std::to_string(options.diacriticSensitive) + std::to_string(options.wholeWords));
            const std::u16string q = u16(query);
            std::vector<KRCodeEditorSearchResult> whole;
            KRError error;
            ASSERT_TRUE(KRTextSearch::search(text, q, options, whole, error));
            EXPECT_EQ(KRTextSearch::countPlain(text, q, options), whole.size());
            for (size_t limit : {1u, 2u, 3u}) {
                std::vector<KRCodeEditorSearchResult> pieces;
                uint32_t from = 0;
                // searchPlainPiece appends the results of one piece and returns where the next
                // piece begins. Looping until that reaches the text's end with limits of 1, 2 and
                // 3 moves the piece boundaries across the whole text.
                while (from < text.size())
                    from = KRTextSearch::searchPlainPiece(text, q, options, from, limit, pieces);
                EXPECT_EQ(pieces, whole) << "pieces of " << limit;
            }
        }
    }
}

// A search with more results than its first piece: the count at once, the rest found when asked for (by
// index, in pieces, or all for a copy or a replace-all), the same results a whole search finds; an edit
// forgets what was left.
TEST(SearchTest, ResultsBeyondTheFirstPieceAreFoundWhenAskedFor) {
    // Three first pieces plus seven more, so results remain both after the first piece and after
    // several fills.
    const size_t n = 3 * KRCodeEditorContentModel::kFirstSearchPiece + 7;
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += "ab" + std::to_string(i) + " ";
    text += "\n";
    KREditorFixture f(text);
    KRError error;
    std::vector<KRCodeEditorSearchResult> whole;
    // The reference search drops the final line feed; it holds no match, so the results are the
    // same.
    ASSERT_TRUE(KRTextSearch::search(u16(text).substr(0, text.size() - 1), u"Ab", kNoCase, whole, error));
    ASSERT_EQ(whole.size(), n);

    ASSERT_TRUE(f.model->searchForString(u"Ab", kNoCase, error));
    EXPECT_EQ(f.model->searchResultCount(), n);
    // Right after the search only the first piece is stored, yet the count already covers all n
    // results and looking up the last one finds it. Index n is past the end.
    EXPECT_EQ(f.model->sharedSearchResults()->size(), KRCodeEditorContentModel::kFirstSearchPiece);
    EXPECT_EQ(f.model->searchResultAtIndex(n - 1), whole.back());
    EXPECT_FALSE(f.model->searchResultAtIndex(n));
    EXPECT_EQ(f.model->searchResults(), whole);

    ASSERT_TRUE(f.model->searchForString(u"Ab", kNoCase, error));
    size_t pieces = 0;
    // The loop runs until fillSearchResults returns false; the stored results must then equal the
    // whole search.
    while (f.model->fillSearchResults(100))
        ++pieces;
    EXPECT_GE(pieces, 2u); // pieces of at least the first piece's size
    EXPECT_EQ(*f.model->sharedSearchResults(), whole);

    // Replace-all replaces every result, found or not yet, as one step.
    ASSERT_TRUE(f.model->searchForString(u"Ab", kNoCase, error));
    f.model->replaceAllWithText(u"x");
    std::string replaced = text;
    // The expected text swaps every ab for x. Searching again from at is enough, since the x just
    // put there cannot start an ab.
    for (size_t at = replaced.find("ab"); at != std::string::npos; at = replaced.find("ab", at))
        replaced.replace(at, 2, "x");
    EXPECT_EQ(f.text(), replaced);
    f.model->undo();
    EXPECT_EQ(f.text(), text);

    ASSERT_TRUE(f.model->searchForString(u"Ab", kNoCase, error));
    // Any edit drops the search: the count falls to 0 and there is nothing left to fill.
    f.type("#");
    EXPECT_EQ(f.model->searchResultCount(), 0u);
    EXPECT_FALSE(f.model->fillSearchResults(100));
}

TEST(SearchTest, PhysicalLineNumbers) {
    KREditorFixture f("a\nb\nc");
    // Location 2 is the b on line index 1; a location past the text gives 0.
    EXPECT_EQ(f.model->physicalLineNumberForLocation(2), KRLineIndex(1));
    EXPECT_EQ(f.model->physicalLineNumberForLocation(100), KRLineIndex(0));
}

} // namespace
} // namespace kr

namespace kr {
namespace {

// The folded search, checked against the plain definition: fold each character on its own, then take the
// leftmost matches that do not overlap; a match runs to the next kept character.
std::vector<KRRange> foldedReference(std::u16string_view text, std::u16string_view query,
                                     KRSearchOptions options) {
    // points holds the folded text, and starts holds the text offset of each character whose
    // folding is not empty.
    std::u32string points;
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < text.size();) {
        // A high surrogate with a unit after it is taken together with that unit as one character.
        const size_t width = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
        const std::u32string folded = KRTextSearch::foldedText(text.substr(i, width), options.caseSensitive,
                                                               options.diacriticSensitive);
        if (!folded.empty()) {
            points += folded;
            starts.push_back(static_cast<uint32_t>(i));
        }
        i += width;
    }
    const std::u32string needle =
        KRTextSearch::foldedText(query, options.caseSensitive, options.diacriticSensitive);
    std::vector<KRRange> found;
    if (needle.empty()) return found;
    // Matches are leftmost and never overlap: after a match, a jumps to its end b.
    for (size_t a = 0; a + needle.size() <= points.size();) {
        if (points.compare(a, needle.size(), needle) != 0) {
            ++a;
            continue;
        }
        const size_t b = a + needle.size();
        // The end is the offset of the next kept character, or the end of the text. For example,
        // if the acute in e plus combining acute folds to nothing, points hold e and x and starts
        // hold 0 and 2, so a match of e spans 0 to 2.
        const uint32_t end = b < starts.size() ? starts[b] : static_cast<uint32_t>(text.size());
        if (!options.wholeWords || KRTextSearch::isWholeWordRange({starts[a], end - starts[a]}, text))
            found.push_back({starts[a], end - starts[a]});
        a = b;
    }
    return found;
}

TEST(KRTextSearchFoldedTests, RandomTextsFindWhatTheFoldedDefinitionFinds) {
    // Letters in both cases, accented ones precomposed and decomposed, a sign that folds to ASCII (Kelvin),
    // a character outside the basic plane, blanks, and runs of ASCII that hold no letter of the queries
    // (the search passes over those eight units at a time, so matches must be found on every side of them).
    const std::vector<std::u16string> pieces = {u"a",       u"A",      u"e", u"E", u"\u00E9", u"\u00C9",
                                                u"e\u0301", u"\u0301", u"k", u"K", u"\u212A", u"\U0001F600",
                                                u" ",       u"_",      u"b", u"B", u"xyz ;",  u"0123456789"};
    for (uint64_t seed : test::KRTestSeeds({1, 2, 3, 4, 5})) {
        SCOPED_TRACE(seed);
        std::mt19937_64 random(seed);
        const auto pick = [&](size_t count) {
            std::u16string s;
            for (size_t i = 0; i < count; ++i)
                s += pieces[random() % pieces.size()];
            return s;
        };
        for (int round = 0; round < 300; ++round) {
            const std::u16string text = pick(random() % 60);
            const std::u16string query = pick(1 + random() % 3);
            // Braced initializers evaluate left to right, so each seed fixes the options. Regular
            // expressions are always off.
            const KRSearchOptions options{(random() % 2) == 0, (random() % 2) == 0, (random() % 2) == 0,
                                          false};
            // Rounds sensitive to both case and diacritics are skipped, so each compared round
            // folds case, diacritics or both.
            if (options.caseSensitive && options.diacriticSensitive) continue;
            std::vector<KRCodeEditorSearchResult> results;
            KRError error;
            ASSERT_TRUE(KRTextSearch::search(text, query, options, results, error));
            std::vector<KRRange> ranges;
            for (const KRCodeEditorSearchResult& result : results)
                ranges.push_back(result.foundRange);
            ASSERT_EQ(ranges, foldedReference(text, query, options));
        }
    }
}

} // namespace
} // namespace kr
