/*
 * Tests of the editor model's undo stack, driven through KREditorFixture and checked against the
 * text, the caret, the action names and the modified flag. Edits made between two endEvent calls
 * undo as one step, and each fixture type call is a step of its own. Loading, adopting or setting
 * the text empties the stack. The steps replay only while they still fit the document.
 */
#include "KREditingTestSupport.h"

#include "document/KRTextDocument.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using test::KREditorFixture;

// Three type calls make three steps. After one undo the caret sits at the end of the remaining
// "ab", and redoing both steps puts it back at that same offset.
TEST(UndoTest, EachKeystrokeIsOneStepAndUndoPutsTheCaretBack) {
    KREditorFixture f("");
    f.type("a");
    f.type("b");
    f.type("c");
    EXPECT_EQ(f.model->undoStack().undoActionName(), "undo.insertText");
    f.model->undo();
    EXPECT_EQ(f.text(), "ab");
    EXPECT_EQ(f.model->selectedRange(), (KRRange{2, 0}));
    f.model->undo();
    f.model->undo();
    EXPECT_EQ(f.text(), "");
    EXPECT_FALSE(f.model->canUndo());
    f.model->redo();
    f.model->redo();
    EXPECT_EQ(f.text(), "ab");
    EXPECT_EQ(f.model->selectedRange(), (KRRange{2, 0}));
}

TEST(UndoTest, EditsOfOneEventFormOneStep) {
    KREditorFixture f("");
    f.model->insertText(u"a");
    f.model->insertText(u"b");
    // Closing the event makes "a" and "b" one group, so the first undo below takes back only "c"
    // and the second takes back both.
    f.endEvent();
    f.model->insertText(u"c");
    f.endEvent();
    f.model->undo();
    EXPECT_EQ(f.text(), "ab");
    f.model->undo();
    EXPECT_EQ(f.text(), "");
}

TEST(UndoTest, UndoingTheLastCharacterDeletionPutsTheCaretBehindIt) {
    KREditorFixture f("abc");
    // The caret is put at 3, after the last character, so the deletion removes "c".
    f.select(3);
    f.model->deleteBackward();
    f.endEvent();
    EXPECT_EQ(f.model->undoStack().undoActionName(), "undo.deleteBackward");
    f.model->undo();
    EXPECT_EQ(f.text(), "abc");
    // The caret comes back behind the restored "c", at 3, and not at 2 where the deletion had left
    // it.
    EXPECT_EQ(f.model->selectedRange(), (KRRange{3, 0}));
}

TEST(UndoTest, ActionNames) {
    KREditorFixture f("abcdef");
    f.select(0, 2);
    f.model->deleteBackward();
    f.endEvent();
    // A backward delete over a non-empty selection is recorded as a replacement. Typing over a
    // selection is recorded the same way, and after an undo the same name becomes the redo name.
    EXPECT_EQ(f.model->undoStack().undoActionName(), "undo.replaceText");
    f.select(0, 1);
    f.type("x");
    EXPECT_EQ(f.model->undoStack().undoActionName(), "undo.replaceText");
    f.model->undo();
    EXPECT_EQ(f.model->undoStack().redoActionName(), "undo.replaceText");
}

// 101 steps are typed but only 100 can be undone, so the first "x" stays in the text.
TEST(UndoTest, HundredLevels) {
    KREditorFixture f("");
    for (int i = 0; i < 101; ++i)
        f.type("x");
    int undone = 0;
    while (f.model->canUndo()) {
        f.model->undo();
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(f.text(), "x");
}

TEST(UndoTest, ModifiedFlag) {
    KREditorFixture f("abc");
    EXPECT_FALSE(f.model->isModified());
    f.type("x");
    EXPECT_TRUE(f.model->isModified());
    // The flag is cleared after the edit. Undoing and redoing then set it again, so it tracks
    // changes since it was cleared, not whether the text differs from that point.
    f.model->setModified(false);
    f.model->undo();
    // Undoing back to the saved text still counts as a change.
    EXPECT_TRUE(f.model->isModified());
    f.model->setModified(false);
    f.model->redo();
    EXPECT_TRUE(f.model->isModified());
}

TEST(UndoTest, NewEditClearsRedo) {
    KREditorFixture f("");
    f.type("a");
    f.model->undo();
    EXPECT_TRUE(f.model->canRedo());
    f.type("b");
    EXPECT_FALSE(f.model->canRedo());
}

TEST(UndoTest, LoadingDropsUndoSoNothingReplaysOnTheNewText) {
    KREditorFixture f("");
    f.type("hello world");
    f.model->loadString(u"x", nullptr);
    // The typed steps are gone, so the undo below does nothing and "x" stays.
    EXPECT_FALSE(f.model->canUndo());
    f.model->undo();
    EXPECT_EQ(f.text(), "x");
    EXPECT_EQ(f.model->checkInvariants(), "");
}

// A file's text is adopted as the document's storage, not copied, and opens as a loaded copy of it does:
// the same text and lines, caret at 0, nothing to undo; typing and undo then work alike.
TEST(UndoTest, AnAdoptedTextKeepsItsBufferAndOpensAsALoadedOne) {
    // The cases are an empty text, one unit, a text with a final newline, mixed CRLF and CR line
    // ends, and a long text ending in two newlines.
    const std::string texts[] = {"", "x", "one\ntwo\n", "a\r\nb\rc", std::string(20000, 'y') + "\n\n"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        KREditorFixture loaded("old text");
        KREditorFixture adopted("old text");
        loaded.type("typed");
        adopted.type("typed");
        loaded.model->loadString(test::u16(text), nullptr);
        std::u16string buffer = test::u16(text);
        // The buffer gets the capacity capacityFor gives for one unit more than its length. Its
        // data pointer is taken before the move so it can be compared after the adoption.
        buffer.reserve(KRTextStorage::capacityFor(buffer.size() + 1));
        const char16_t* storage = buffer.data();
        adopted.model->adoptString(std::move(buffer), nullptr);

        // An equal pointer shows the moved-in string became the document's storage without a copy.
        EXPECT_EQ(adopted.model->document().text().data(), storage);
        EXPECT_EQ(adopted.text(), text);
        EXPECT_EQ(adopted.model->document().lineCount(), loaded.model->document().lineCount());
        EXPECT_EQ(adopted.model->selectedRange(), (KRRange{0, 0}));
        EXPECT_FALSE(adopted.model->canUndo());
        EXPECT_EQ(adopted.model->checkInvariants(), "");

        // Both fixtures type "!" at the same offset, so they must end with equal texts, and
        // undoing the adopted one must give back exactly the file's text.
        for (KREditorFixture* f : {&loaded, &adopted}) {
            f->select(static_cast<uint32_t>(f->model->textLength() - 1));
            f->type("!");
        }
        EXPECT_EQ(adopted.text(), loaded.text());
        adopted.model->undo();
        EXPECT_EQ(adopted.text(), text);
        EXPECT_EQ(adopted.model->checkInvariants(), "");
    }
}

TEST(UndoTest, StepThatNoLongerFitsIsIgnored) {
    KREditorFixture f("hello world");
    f.select(11);
    f.type("!");
    // The document is changed behind the undo stack (as a reload that bypasses the model would).
    f.model->document().replaceCharactersInRange({0, f.model->textLength()}, u"\n");
    f.model->undo();
    // The undo leaves the replaced text unchanged, which the fixture reports as empty, and the
    // invariants still hold.
    EXPECT_EQ(f.text(), "");
    EXPECT_EQ(f.model->checkInvariants(), "");
}

TEST(UndoTest, SetTextKeepsAClampedSelection) {
    KREditorFixture f("hello world");
    f.select(6, 5);
    // setText keeps no undo history. The selection {6, 5} lies past the new length of 2, so it is
    // clamped and collapsed to {2, 0}.
    f.model->setText(u"hi");
    EXPECT_FALSE(f.model->canUndo());
    EXPECT_EQ(f.model->selectedRange(), (KRRange{2, 0}));
}

} // namespace
} // namespace kr
