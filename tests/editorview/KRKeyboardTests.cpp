/*
 * Tests of keyboard handling in the editor view. QTest key events are sent to the content view and
 * checked against the text and the selection. A case table covers caret movement, and further
 * tests cover the clipboard and undo shortcuts and keys that pass through the application's event
 * filter. The last test checks how KRCodeEditorApplication turns a QKeyEvent into a
 * KRCodeEditorKeyboardEvent of key code, character and modifier flags.
 */
#include "KREditorViewFixture.h"

#include "editorview/KRCodeEditorApplication.h"

#include <QClipboard>
#include <QKeyEvent>

namespace kr::test {
namespace {

using KRKeyboardTests = KREditorViewFixture;

TEST_F(KRKeyboardTests, TypingInsertsAndBackspaceDeletes) {
    load(u"");
    QTest::keyClicks(content(), "abc");
    EXPECT_EQ(text(), u"abc");
    QTest::keyClick(content(), Qt::Key_Backspace);
    EXPECT_EQ(text(), u"ab");
    // Return inserts "\n", so "x" follows on a new line and the caret ends at 4.
    QTest::keyClick(content(), Qt::Key_Return);
    QTest::keyClicks(content(), "x");
    EXPECT_EQ(text(), u"ab\nx");
    EXPECT_EQ(selection(), (KRRange{4, 0}));
}

// The platform sends keys to the focus widget; whatever takes the focus in the window (the tab chain, a
// click, the scroll container itself), that must be the editor, or typing goes nowhere.
TEST_F(KRKeyboardTests, KeysReachTheEditorWhereverTheWindowPutsTheFocus) {
    load(u"");
    // The focus is given to the outer view, and the check requires it to end up on the content
    // view.
    view->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), content());
    QTest::mouseClick(content(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    ASSERT_EQ(QApplication::focusWidget(), content());
    QTest::keyClicks(QApplication::focusWidget(), "ok");
    EXPECT_EQ(text(), u"ok");
}

TEST_F(KRKeyboardTests, ArrowsHomeEndAndShiftSelect) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        KRRange start;
        KRRange expected;
    };
    // Text: "one two\nthree\n"; line 2 starts at 8.
    const Case cases[] = {
        {"right", Qt::Key_Right, Qt::NoModifier, {0, 0}, {1, 0}},
        {"left at start stays", Qt::Key_Left, Qt::NoModifier, {0, 0}, {0, 0}},
        {"right collapses a selection to its end", Qt::Key_Right, Qt::NoModifier, {1, 2}, {3, 0}},
        {"shift right selects", Qt::Key_Right, Qt::ShiftModifier, {2, 0}, {2, 1}},
        {"shift left selects backwards", Qt::Key_Left, Qt::ShiftModifier, {2, 0}, {1, 1}},
        {"down", Qt::Key_Down, Qt::NoModifier, {2, 0}, {10, 0}},
        {"up", Qt::Key_Up, Qt::NoModifier, {10, 0}, {2, 0}},
        {"shift down selects to the next line", Qt::Key_Down, Qt::ShiftModifier, {2, 0}, {2, 8}},
        {"end", Qt::Key_End, Qt::NoModifier, {1, 0}, {7, 0}},
        {"home", Qt::Key_Home, Qt::NoModifier, {10, 0}, {8, 0}},
        {"shift end selects to the line's end", Qt::Key_End, Qt::ShiftModifier, {4, 0}, {4, 3}},
        {"control end goes to the text's end", Qt::Key_End, Qt::ControlModifier, {0, 0}, {13, 0}},
        {"control home goes to the start", Qt::Key_Home, Qt::ControlModifier, {10, 0}, {0, 0}},
        {"control shift home selects to the start",
         Qt::Key_Home,
         Qt::ControlModifier | Qt::ShiftModifier,
         {10, 0},
         {0, 10}},
        {"control right moves a word", Qt::Key_Right, Qt::ControlModifier, {0, 0}, {3, 0}},
        {"page down from the top", Qt::Key_PageDown, Qt::NoModifier, {0, 0}, {13, 0}},
    };
    // The loaded text is 13 units long, so control-end and page-down, with both lines fitting on
    // one page, both end at 13. Down from 2 keeps column 2 on the line starting at 8, which gives
    // 10.
    load(u"one two\nthree");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own starting selection, so the cases do not depend on their order.
        model().setSelectedRange(c.start, false);
        QTest::keyClick(content(), c.key, c.modifiers);
        EXPECT_EQ(selection(), c.expected);
    }
}

TEST_F(KRKeyboardTests, TwoShiftStepsExtendFromTheSameAnchor) {
    load(u"abcdef");
    model().setSelectedRange({3, 0}, false);
    QTest::keyClick(content(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(content(), Qt::Key_Right, Qt::ShiftModifier);
    // The anchor stays at 3. Two shift-rights move the other end to 5, and three shift-lefts move
    // it to 2, across the anchor, which gives {2, 1}.
    EXPECT_EQ(selection(), (KRRange{3, 2}));
    QTest::keyClick(content(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(content(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(content(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (KRRange{2, 1}));
}

TEST_F(KRKeyboardTests, CommonShortcuts) {
    load(u"hello world");
    QTest::keyClick(content(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selection(), (KRRange{0, 11}));
    model().setSelectedRange({0, 5}, false);
    QTest::keyClick(content(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("hello"));
    QTest::keyClick(content(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(text(), u" world");
    QCoreApplication::processEvents(); // the event loop's pass closes the undo group
    QTest::keyClick(content(), Qt::Key_End);
    QTest::keyClick(content(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), u" worldhello");
    QCoreApplication::processEvents();
    // The undo removes only the paste, because the cut's group was closed by the earlier pass of
    // the event loop. Shift+Control+Z then redoes it.
    QTest::keyClick(content(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), u" world");
    QTest::keyClick(content(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), u" worldhello");
}

TEST_F(KRKeyboardTests, ShiftTabOutdentsThroughTheApplicationFilter) {
    load(u"\tindented");
    model().setSelectedRange({1, 0}, false);
    // Sent through the application, as a keyboard would: the filter consumes it before the widget.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, QString("\t"));
    // QApplication::sendEvent runs the application's event filters first, and the Backtab is
    // consumed there, removing the leading tab.
    QApplication::sendEvent(content(), &press);
    EXPECT_EQ(text(), u"indented");
}

TEST_F(KRKeyboardTests, ControlBracketShiftsTheLineAndTheKeyGoesOn) {
    load(u"line");
    const auto event = KRCodeEditorApplication::keyboardEventForKeyEvent(
        QKeyEvent(QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier, ""));
    ASSERT_TRUE(event);
    // The converted event goes straight to handleKeyDown. It returns false, so the key is not
    // treated as consumed, yet the line has been indented.
    EXPECT_FALSE(content()->handleKeyDown(*event));
    EXPECT_EQ(text(), u"\tline");
}

TEST(KRKeyboardEventTests, KeyEventsBecomeUsageNumbersAndCharacters) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        uint16_t keyCode;
        char16_t character;
        int32_t flags;
    };
    // Flag values used in the table's expected modifier flags.
    const int32_t command = KRCodeEditorKeyboardEvent::kCommand, shift = KRCodeEditorKeyboardEvent::kShift;
    // Shift is dropped when it only produced a capital letter, but kept for arrows and Backtab.
    // With control, the plain letter is reported instead of the control character the text holds,
    // and when the text is empty the character comes from the key, as for the bracket.
    const Case cases[] = {
        {"return", Qt::Key_Return, Qt::NoModifier, "\r", 40, u'\r', 0},
        {"down", Qt::Key_Down, Qt::NoModifier, "", 81, 0, 0},
        {"up with shift", Qt::Key_Up, Qt::ShiftModifier, "", 82, 0, shift},
        {"a letter", Qt::Key_A, Qt::NoModifier, "a", 4, u'a', 0},
        {"shift only typed the capital", Qt::Key_A, Qt::ShiftModifier, "A", 4, u'A', 0},
        {"control keeps the plain letter", Qt::Key_S, Qt::ControlModifier, "\x13", 22, u's', command},
        {"shift tab keeps shift", Qt::Key_Backtab, Qt::ShiftModifier, "\t", 43, u'\t', shift},
        {"control bracket", Qt::Key_BracketRight, Qt::ControlModifier, "", 48, u']', command},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = KRCodeEditorApplication::keyboardEventForKeyEvent(
            QKeyEvent(QEvent::KeyPress, c.key, c.modifiers, c.text));
        ASSERT_TRUE(event);
        EXPECT_EQ(event->keyCode, c.keyCode);
        EXPECT_EQ(event->character, c.character);
        EXPECT_EQ(event->modifierFlags, c.flags);
    }
    // Bits 16 and 17 are named as Cmd and Shift. The leftover bit 23 is reported as its value, 1
    // << 23 = 8388608.
    EXPECT_EQ(KRCodeEditorApplication::stringFromEventFlags((1 << 16) | (1 << 17) | (1 << 23)),
              "[Cmd, Shift] unknown bits set - remaining flags value: 8388608");
}

} // namespace
} // namespace kr::test
