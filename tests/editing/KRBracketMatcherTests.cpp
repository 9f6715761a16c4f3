/*
 * Checks how the bracket matcher picks a pair at a caret offset. A table of named cases runs
 * through one parameterised test. Each case holds a text, a caret and the expected pair of UTF-16
 * offsets (opening, closing), or none. A separate test shows that a partner beyond the scan limit
 * is not looked for.
 */
#include "document/KRTextDocument.h"
#include "editing/KRBracketMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr {
namespace {

struct BracketCase {
    const char* name;
    std::u16string text;
    uint32_t caret;
    std::optional<KRBracketPair> expected;
};

// At caret 3 in "(a)[b]", ")" before the caret and "[" after it both touch the caret, and the one
// before is taken. In "((a)" at caret 1, the "(" before has no partner, so the "(" after pairs
// with 3.
const std::vector<BracketCase> kCases = {
    {"AfterAClosingBracket", u"f(a, b)", 7, KRBracketPair{1, 6}},
    {"BeforeAnOpeningBracket", u"x {y}", 2, KRBracketPair{2, 4}},
    {"TheBracketBeforeTheCaretWins", u"(a)[b]", 3, KRBracketPair{0, 2}},
    {"NestedPairsOfTheSameKind", u"{ { } { { } } }", 0, KRBracketPair{0, 14}},
    {"OtherKindsArePassedOver", u"[ ( ] )", 1, KRBracketPair{0, 4}},
    {"AcrossLines", u"int f() {\n  return 1;\n}\n", 9, KRBracketPair{8, 22}},
    {"UnbalancedHasNoPartner", u"((a)", 0, std::nullopt},
    {"AnUnmatchedBracketBeforeTheCaretGivesWayToTheOneAfter", u"((a)", 1, KRBracketPair{1, 3}},
    {"NoBracketAtTheCaret", u"a (b) c", 6, std::nullopt},
    {"StartOfText", u"(x)", 0, KRBracketPair{0, 2}},
    {"EndOfTextWithoutBracket", u"abc", 3, std::nullopt},
    {"EmptyText", u"", 0, std::nullopt},
};

class BracketMatching : public ::testing::TestWithParam<BracketCase> {};

TEST_P(BracketMatching, FindsThePartner) {
    const BracketCase& c = GetParam();
    KRTextDocument document;
    document.setText(c.text);
    EXPECT_EQ(KRBracketMatcher::pairAtCaret(document, c.caret), c.expected);
}

INSTANTIATE_TEST_SUITE_P(KRBracketMatcher, BracketMatching, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KRBracketMatcherTests, APartnerBeyondTheScanLimitIsNotLookedFor) {
    // From either end the partner lies ten units past the limit, so both lookups give none. A gap
    // of 1000 units is still matched.
    const uint32_t far = KRBracketMatcher::kScanLimit + 10;
    std::u16string text = u"(" + std::u16string(far, u'x') + u")";
    KRTextDocument document;
    document.setText(text);
    EXPECT_EQ(KRBracketMatcher::pairAtCaret(document, 0), std::nullopt);
    EXPECT_EQ(KRBracketMatcher::pairAtCaret(document, static_cast<uint32_t>(text.size())), std::nullopt);
    text = u"(" + std::u16string(1000, u'x') + u")";
    document.setText(text);
    EXPECT_EQ(KRBracketMatcher::pairAtCaret(document, 0), (KRBracketPair{0, 1001}));
}

} // namespace
} // namespace kr
