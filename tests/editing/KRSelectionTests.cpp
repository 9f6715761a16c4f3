/*
 * Tests the editor model's selection and caret. Requested ranges are clamped into the text and
 * widened or moved so they never split a surrogate pair or CR LF, and repeating a selection shows
 * the edit menu. Navigation keys move the caret by character, word and line. The text-input
 * helpers report words, positions, ranges and marked text during composition.
 */
#include "KREditingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace kr {
namespace {

using test::KREditorFixture;

struct ClampCase {
    const char* name;
    const char* text;
    KRRange asked;
    KRRange expected;
};

// Offset 3 in abc is the terminator: a range reaching it collapses to its start instead of being
// cut. In a😀z the pair fills units 1 and 2, so a caret at 2 moves back to 1 and an end at 2 widens
// to 3. CR LF at 1 and 2 in a\r\nb behaves the same way.
const std::vector<ClampCase> kClampCases = {
    {"PastTheEnd", "abc", {4, 0}, {3, 0}},
    {"FarPastTheEnd", "abc", {100, 5}, {3, 0}},
    {"ReachingTheTerminatorCollapses", "abc", {2, 3}, {2, 0}},
    {"UpToTheEndStays", "abc", {1, 2}, {1, 2}},
    {"InsideSurrogatePairMovesBack", "a\xF0\x9F\x98\x80z", {2, 0}, {1, 0}},
    {"EndInsidePairWidens", "a\xF0\x9F\x98\x80z", {0, 2}, {0, 3}},
    {"InsideCRLFMovesBack", "a\r\nb", {2, 0}, {1, 0}},
    {"EndInsideCRLFWidens", "a\r\nb", {0, 2}, {0, 3}},
    {"EmptyText", "", {5, 5}, {0, 0}},
};

class SelectionClamping : public ::testing::TestWithParam<ClampCase> {};

TEST_P(SelectionClamping, StaysInsideTheText) {
    const ClampCase& c = GetParam();
    KREditorFixture f(c.text);
    f.model->setSelectedRange(c.asked);
    EXPECT_EQ(f.model->selectedRange(), c.expected);
    EXPECT_EQ(f.model->checkInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Editing, SelectionClamping, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionTest, SameSelectionTwiceShowsTheEditMenu) {
    KREditorFixture f("abc");
    f.select(1, 1);
    EXPECT_FALSE(f.model->showingEditMenu());
    f.select(1, 1);
    EXPECT_TRUE(f.model->showingEditMenu());
}

TEST(SelectionTest, EditsNeverSplitPairs) {
    KREditorFixture f("a\xF0\x9F\x98\x80z\r\nq");
    // A range that starts inside the pair and ends inside the CR LF takes both whole.
    f.model->replaceRange(KRRange{2, 3}, u"-");
    // The units are a at 0, the pair at 1 and 2, z at 3, CR at 4, LF at 5 and q at 6. The range 2
    // to 4 widens to 1 to 5, so the pair, z and CR LF all go.
    EXPECT_EQ(f.text(), "a-q");
    EXPECT_EQ(f.model->checkInvariants(), "");
}

struct NavigationCase {
    const char* name;
    const char* text;
    uint32_t caret;
    int action; // 0 smart home, 1 line end, 2 word forward, 3 word backward, 4 right, 5 left
    uint32_t expected;
};

// Smart home goes to the first non-blank character, and from there or from inside the indentation
// to column 0. Word moves stop at word ends going forward and at word starts going backward,
// skipping blanks: in one two, 0 goes to 3 and 3 to 7, while 7 goes to 4 and 4 to 0. Character
// moves step over a whole surrogate pair and stop at the ends of the text.
const std::vector<NavigationCase> kNavigationCases = {
    {"SmartHomeToFirstLetter", "    word", 8, 0, 4},
    {"SmartHomeSecondPressToColumn0", "    word", 4, 0, 0},
    {"SmartHomeAtStartStays", "    word", 0, 0, 0},
    {"SmartHomeInsideIndent", "    word", 2, 0, 0},
    {"LineEnd", "ab\ncd", 0, 1, 2},
    {"LineEndAtEndStays", "ab\ncd", 2, 1, 2},
    {"WordForward", "one two", 0, 2, 3},
    {"WordForwardSkipsBlanks", "one two", 3, 2, 7},
    {"WordBackward", "one two", 7, 3, 4},
    {"WordBackwardSkipsBlanks", "one two", 4, 3, 0},
    {"RightOverSurrogatePair", "\xF0\x9F\x98\x80z", 0, 4, 2},
    {"LeftOverSurrogatePair", "\xF0\x9F\x98\x80z", 2, 5, 0},
    {"RightAtEndStays", "ab", 2, 4, 2},
    {"LeftAtStartStays", "ab", 0, 5, 0},
};

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, MovesTheCaret) {
    const NavigationCase& c = GetParam();
    KREditorFixture f(c.text);
    f.select(c.caret);
    switch (c.action) {
    case 0:
        f.model->gotoLineStart();
        break;
    case 1:
        f.model->gotoLineEnd();
        break;
    case 2:
        f.model->moveCursor(KRTextDirection::forward, KRTextGranularity::word);
        break;
    case 3:
        f.model->moveCursor(KRTextDirection::backward, KRTextGranularity::word);
        break;
    case 4:
        f.model->moveCursor(KRTextDirection::right, KRTextGranularity::character);
        break;
    case 5:
        f.model->moveCursor(KRTextDirection::left, KRTextGranularity::character);
        break;
    }
    EXPECT_EQ(f.model->selectedRange(), (KRRange{c.expected, 0}));
}

INSTANTIATE_TEST_SUITE_P(Editing, Navigation, ::testing::ValuesIn(kNavigationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionTest, LinesUpAndDown) {
    KREditorFixture f("abcdef\nxy\nlonger line");
    f.select(5);
    f.model->moveCursor(KRTextDirection::down, KRTextGranularity::character);
    EXPECT_EQ(f.model->selectedRange(), (KRRange{9, 0})); // the end of the short line
    f.model->moveCursor(KRTextDirection::down, KRTextGranularity::character);
    // The caret keeps the short line's column 2, not the first column 5. Line three starts at 10,
    // so the caret lands at 12.
    EXPECT_EQ(f.model->selectedRange(), (KRRange{12, 0}));
    f.model->moveCursor(KRTextDirection::up, KRTextGranularity::character);
    f.model->moveCursor(KRTextDirection::up, KRTextGranularity::character);
    EXPECT_EQ(f.model->selectedRange(), (KRRange{2, 0}));
}

TEST(SelectionTest, WordAtIndex) {
    KREditorFixture f("foo bar,\n,;\n\nend");
    // The units are foo at 0 to 2, bar at 4 to 6, a comma at 7, a line feed at 8, a comma at 9 and
    // a semicolon at 10, then the empty line's line feed at 12.
    EXPECT_EQ(f.model->rangeForWordAtIndex(1), (KRRange{0, 3}));
    EXPECT_EQ(f.model->rangeForWordAtIndex(7), (KRRange{4, 3})); // right behind the word
    EXPECT_EQ(f.model->rangeForWordAtIndex(9), (KRRange{9, 1})); // punctuation: one character
    EXPECT_EQ(f.model->rangeForWordAtIndex(12), std::nullopt);   // empty line
}

TEST(SelectionTest, PositionAndCounts) {
    KREditorFixture f("\tab\nx");
    f.select(1);
    KRCaretPosition position = f.model->currentPosition();
    // Lines count from 1. The tab before the caret counts as four columns, while the offset stays
    // 1.
    EXPECT_EQ(position.line, KRLineNumber(1));
    EXPECT_EQ(position.column, 4u);
    EXPECT_EQ(position.offset, 1u);

    KREditorFixture g("a b,\nc");
    EXPECT_EQ(g.model->counts(), (KRTextCounts{2, 3, 5}));
}

TEST(SelectionTest, TextInputPositions) {
    KREditorFixture f("abc");
    EXPECT_FALSE(f.model->hasText()); // the caret is at 0
    f.select(1);
    EXPECT_TRUE(f.model->hasText());
    EXPECT_EQ(f.model->endOfDocument().index, 3u);
    EXPECT_EQ(f.model->positionFromPosition({2}, 1), KRCodeEditorTextPosition{3});
    // Moving past the end or before the start gives no position.
    EXPECT_EQ(f.model->positionFromPosition({3}, 1), std::nullopt);
    EXPECT_EQ(f.model->positionFromPosition({0}, -1), std::nullopt);
    // The two positions may come in either order, and textInRange cuts a range that runs past the
    // text.
    EXPECT_EQ(f.model->textRangeFromPosition({3}, {1}).range, (KRRange{1, 2}));
    EXPECT_EQ(f.model->textInRange({1, 100}), u"bc");
    EXPECT_EQ(KRCodeEditorTextRange::rangeWithRange({KRNotFound, 0}), std::nullopt);
}

TEST(SelectionTest, MarkedTextComposesThenCommits) {
    KREditorFixture f("ab");
    f.select(1);
    f.model->setMarkedText(u"n", KRRange{1, 0});
    EXPECT_EQ(f.model->markedRange(), (KRRange{1, 1}));
    // The selection given with marked text is inside it. Marked text n at 1 covers 1 to 2, and
    // selecting 2 within ni puts the caret at 1 + 2 = 3.
    f.model->setMarkedText(u"ni", KRRange{2, 0});
    EXPECT_EQ(f.text(), "anib");
    EXPECT_EQ(f.model->markedRange(), (KRRange{1, 2}));
    EXPECT_EQ(f.model->selectedRange(), (KRRange{3, 0}));
    // Inserting text commits the composition: it replaces the marked ni, removes the marking and
    // leaves the caret after the one inserted unit.
    f.model->insertText(u"に");
    EXPECT_EQ(f.text(), "a\xE3\x81\xAB"
                        "b");
    EXPECT_EQ(f.model->markedRange(), std::nullopt);
    EXPECT_EQ(f.model->selectedRange(), (KRRange{2, 0}));
}

TEST(SelectionTest, BackspaceUnmarksFirst) {
    KREditorFixture f("");
    f.model->setMarkedText(u"ka", std::nullopt);
    EXPECT_EQ(f.model->selectedRange(), (KRRange{0, 0}));
    f.select(2);
    // Backspace both ends the composition and deletes the a before the caret.
    f.model->deleteBackward();
    EXPECT_EQ(f.model->markedRange(), std::nullopt);
    EXPECT_EQ(f.text(), "k");
}

} // namespace
} // namespace kr
