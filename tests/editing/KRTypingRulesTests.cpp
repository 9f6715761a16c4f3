/*
 * Table-driven tests of what one keystroke does in the editor model under the typing rules. They
 * cover Return indentation, soft tabs, deletion of whole characters, the backspace control
 * character and Shift-Tab. Further tests cover block shifts with their selection and single undo
 * step, the deferred tab over a selection, line-end conversion on paste, and select-all beside the
 * terminator. Each test ends the event with endEvent before checking the text, the selection and
 * the invariants.
 */
#include "KREditingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace kr {
namespace {

using test::KREditorFixture;

// One keystroke on a text with the caret (or selection) at a place: the text and caret afterwards.
struct TypingCase {
    const char* name;
    const char* text;
    // These give the selection before the key; expectedLocation and expectedLength give it
    // afterwards.
    uint32_t location;
    uint32_t length;
    bool softTabs;
    const char* typed; // or one of the keys <BS> (backspace), <DEL> (forward delete), <STAB> (Shift-Tab)
    const char* expected;
    uint32_t expectedLocation;
    uint32_t expectedLength;
};

// Return copies only the blanks and tabs that begin the line before the caret: in '  a b' at 5 it
// copies two blanks, not the blank after a. Soft tabs pad to the next multiple of 4, with a tab
// counting as four columns, so after one tab at column 4 four blanks are added. With soft tabs,
// backspace at a tab stop removes blanks back to the previous stop but not past a letter; at
// column 3 it removes one blank.
const std::vector<TypingCase> kTypingCases = {
    // Return copies the indentation before the caret.
    {"ReturnBehindTabAndBlanks", "\t  abc", 3, 0, false, "\n", "\t  \n\t  abc", 7, 0},
    {"ReturnInsideIndentation", "\t  abc", 1, 0, false, "\n", "\t\n\t  abc", 3, 0},
    {"ReturnAfterUnindentedLine", "abc", 3, 0, false, "\n", "abc\n", 4, 0},
    {"ReturnIndentStopsAtText", "  a b", 5, 0, false, "\n", "  a b\n  ", 8, 0},
    // Soft tabs fill to the next tab stop of 4.
    {"SoftTabAtColumn0", "x", 0, 0, true, "\t", "    x", 4, 0},
    {"SoftTabAtColumn2", "ab", 2, 0, true, "\t", "ab  ", 4, 0},
    {"SoftTabAtColumn4", "abcd", 4, 0, true, "\t", "abcd    ", 8, 0},
    {"SoftTabAfterTabCountsFour", "\t", 1, 0, true, "\t", "\t    ", 5, 0},
    {"HardTab", "ab", 2, 0, false, "\t", "ab\t", 3, 0},
    // Backspace over soft tabs.
    {"BackspaceEightBlanks", "        x", 8, 0, true, "<BS>", "    x", 4, 0},
    {"BackspaceLettersAndBlanks", "ab  x", 4, 0, true, "<BS>", "abx", 2, 0},
    {"BackspaceThreeBlanks", "   x", 3, 0, true, "<BS>", "  x", 2, 0},
    {"BackspaceHardTabsOff", "        x", 8, 0, false, "<BS>", "       x", 7, 0},
    // Backspace over a surrogate pair and a combining mark removes the whole character.
    {"BackspaceSurrogatePair", "a\xF0\x9F\x98\x80", 3, 0, false, "<BS>", "a", 1, 0},
    {"BackspaceCombiningMark", "e\xCC\x81x", 2, 0, false, "<BS>", "x", 0, 0},
    {"ForwardDeleteSurrogatePair", "\xF0\x9F\x98\x80z", 0, 0, false, "<DEL>", "z", 0, 0},
    {"BackspaceAtStart", "abc", 0, 0, false, "<BS>", "abc", 0, 0},
    {"ForwardDeleteAtEnd", "abc", 3, 0, false, "<DEL>", "abc", 3, 0},
    {"BackspaceSelection", "abcdef", 1, 3, false, "<BS>", "aef", 1, 0},
    // A trailing backspace control character is dropped, a lone one is typed.
    {"LetterAndBackspaceControl", "", 0, 0, false, "a\x08", "a", 1, 0},
    {"LoneBackspaceControl", "", 0, 0, false, "\x08", "\x08", 1, 0},
    // Shift-Tab.
    {"ShiftTabDeletesTab", "a\t", 2, 0, false, "<STAB>", "a", 1, 0},
    {"ShiftTabSoftTab", "        ", 8, 0, true, "<STAB>", "    ", 4, 0},
    {"ShiftTabAfterLetter", "ab", 2, 0, false, "<STAB>", "ab", 2, 0},
};

class TypingRules : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypingRules, Keystroke) {
    const TypingCase& c = GetParam();
    KREditorFixture f(c.text);
    f.model->setSoftTabs(c.softTabs);
    f.select(c.location, c.length);
    std::string typed = c.typed;
    // Key names call the matching commands; anything else is typed.
    if (typed == "<BS>")
        f.model->deleteBackward();
    else if (typed == "<DEL>")
        f.model->deleteForward();
    else if (typed == "<STAB>")
        f.model->untab();
    else
        f.type(typed);
    f.endEvent();
    EXPECT_EQ(f.text(), c.expected);
    EXPECT_EQ(f.model->selectedRange(), (KRRange{c.expectedLocation, c.expectedLength}));
    EXPECT_EQ(f.model->checkInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Editing, TypingRules, ::testing::ValuesIn(kTypingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Block shifts: the selection grows with the indentation and is one undo step.
struct ShiftCase {
    const char* name;
    const char* text;
    uint32_t location;
    uint32_t length;
    bool right;
    bool softTabs;
    const char* expected;
    uint32_t expectedLocation;
    uint32_t expectedLength;
};

// A selection ending at a line start leaves that line alone, so {0,6} in ab\ncd\nef shifts two
// lines and grows by two tabs to a length of 8. A caret at a line start stays before the new tab,
// while a caret in the middle moves with its text. Shifting left removes at most one tab width (a
// tab, four blanks, or blanks up to a tab) and leaves unindented lines as they are.
const std::vector<ShiftCase> kShiftCases = {
    {"RightTwoLines", "ab\ncd\nef", 0, 4, true, false, "\tab\n\tcd\nef", 0, 6},
    {"RightCaretAtLineStart", "ab\ncd", 3, 0, true, false, "ab\n\tcd", 3, 0},
    {"RightCaretInMiddle", "ab\ncd", 4, 0, true, false, "ab\n\tcd", 5, 0},
    {"RightWholeLinesWithBreak", "ab\ncd\nef", 0, 6, true, false, "\tab\n\tcd\nef", 0, 8},
    {"RightSoftTabs", "ab\ncd", 0, 4, true, true, "    ab\n    cd", 0, 12},
    {"LeftTabAndBlanks", "\tab\n    cd\nef", 0, 13, false, false, "ab\ncd\nef", 0, 8},
    {"LeftBlanksThenTab", "  \tab", 0, 5, false, false, "ab", 0, 2},
    {"LeftLeavesUnindented", "ab\n  cd", 0, 7, false, false, "ab\ncd", 0, 5},
    {"LeftAtMostOneTabWidth", "      ab", 0, 8, false, false, "  ab", 0, 4},
};

class BlockShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(BlockShift, ShiftsAndUndoesInOneStep) {
    const ShiftCase& c = GetParam();
    KREditorFixture f(c.text);
    f.model->setSoftTabs(c.softTabs);
    f.select(c.location, c.length);
    if (c.right)
        f.model->shiftRight();
    else
        f.model->shiftLeft();
    f.endEvent();
    EXPECT_EQ(f.text(), c.expected);
    EXPECT_EQ(f.model->selectedRange(), (KRRange{c.expectedLocation, c.expectedLength}));
    // All the lines' changes form one undo step with this name, and undoing it leaves nothing else
    // to undo.
    EXPECT_EQ(f.model->undoStack().undoActionName(), "undo.replaceText");
    f.model->undo();
    EXPECT_EQ(f.text(), c.text);
    EXPECT_FALSE(f.model->canUndo());
}

INSTANTIATE_TEST_SUITE_P(Editing, BlockShift, ::testing::ValuesIn(kShiftCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TypingRulesTest, TabWithSelectionShiftsOnTheNextPass) {
    KREditorFixture f("ab\ncd");
    f.select(0, 4);
    f.model->insertText(u"\t");
    EXPECT_EQ(f.text(), "ab\ncd"); // nothing yet: the shift waits for the next pass of the loop
    f.endEvent();
    EXPECT_EQ(f.text(), "\tab\n\tcd");
}

TEST(TypingRulesTest, PasteConvertsLineEnds) {
    KREditorFixture f("");
    // CR LF and a lone CR both arrive as LF.
    f.clipboard.setString(u"one\r\ntwo\rthree");
    f.model->paste();
    EXPECT_EQ(f.text(), "one\ntwo\nthree");
    f.select(0, 3);
    // Cut removes one and puts just those three letters on the clipboard.
    f.model->cut();
    EXPECT_EQ(f.text(), "\ntwo\nthree");
    EXPECT_EQ(f.clipboard.string(), u"one");
}

TEST(TypingRulesTest, SelectAllAndTerminator) {
    KREditorFixture f("abc");
    f.model->doSelectAll();
    EXPECT_EQ(f.model->selectedRange(), (KRRange{0, 3}));
    f.select(3);
    f.model->deleteForward();
    EXPECT_EQ(f.text(), "abc");
    // The length counts one unit past abc: the terminator, which select-all leaves out and forward
    // delete at the end cannot remove.
    EXPECT_EQ(f.model->textLength(), 4u);
}

} // namespace
} // namespace kr
