/*
 * Tests that Qt input method events reach the content view as marked text. A preedit string is
 * inserted at the caret and tracked as the marked range. The commit replaces it, and an empty
 * event removes it. The file also covers commits with a replacement range and the answers of
 * inputMethodQuery.
 */
#include "KREditorViewFixture.h"

#include <QInputMethodEvent>

namespace kr::test {
namespace {

using KRInputMethodTests = KREditorViewFixture;

QInputMethodEvent preedit(const QString& text, int cursor) {
    QList<QInputMethodEvent::Attribute> attributes;
    // The Cursor attribute places the caret inside the preedit at the given unit. A length of 1
    // asks for the cursor to be shown.
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1, QVariant());
    return QInputMethodEvent(text, attributes);
}

TEST_F(KRInputMethodTests, PreeditIsMarkedTextThenTheCommitReplacesIt) {
    load(u"ab");
    model().setSelectedRange({1, 0}, false);
    QInputMethodEvent first = preedit(QString::fromUtf8("ni"), 2);
    QApplication::sendEvent(content(), &first);
    // "ni" is inserted at offset 1, giving "anib" and the marked range {1, 2}. The cursor
    // attribute of 2 puts the caret at 1 + 2 = 3.
    EXPECT_EQ(text(), u"anib");
    ASSERT_TRUE(content()->markedRange());
    EXPECT_EQ(*content()->markedRange(), (KRRange{1, 2}));
    EXPECT_EQ(selection(), (KRRange{3, 0}));

    QInputMethodEvent second = preedit(QString::fromUtf8("你"), 1);
    QApplication::sendEvent(content(), &second);
    EXPECT_EQ(text(), u"a你b");
    // A second preedit replaces the marked text instead of adding to it, so the marked range
    // shrinks to the one unit of "你".
    EXPECT_EQ(*content()->markedRange(), (KRRange{1, 1}));

    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("你好"));
    QApplication::sendEvent(content(), &commit);
    EXPECT_EQ(text(), u"a你好b");
    EXPECT_FALSE(content()->markedRange());
    // The commit takes the place of the marked text. The caret lands after the two committed
    // units, at 1 + 2 = 3, and no marked range is left.
    EXPECT_EQ(selection(), (KRRange{3, 0}));
}

TEST_F(KRInputMethodTests, CancelledPreeditLeavesTheTextAsItWas) {
    load(u"ab");
    model().setSelectedRange({1, 0}, false);
    QInputMethodEvent first = preedit(QString::fromUtf8("ka"), 2);
    QApplication::sendEvent(content(), &first);
    QInputMethodEvent cancel;
    // An event with neither a preedit nor a commit string removes the marked "ka" and puts the
    // caret back at 1.
    QApplication::sendEvent(content(), &cancel);
    EXPECT_EQ(text(), u"ab");
    EXPECT_FALSE(content()->markedRange());
    EXPECT_EQ(selection(), (KRRange{1, 0}));
}

TEST_F(KRInputMethodTests, CommitWithReplacementRangeReplacesTextBeforeTheCaret) {
    // A dead key or an on-screen keyboard's correction: replace the two units before the caret.
    load(u"teh end");
    model().setSelectedRange({3, 0}, false);
    QInputMethodEvent correction;
    // The replacement starts 3 units before the caret at 3, so it starts at 0 and covers 3 units.
    // "teh" becomes "the", and the caret ends after it at 3.
    correction.setCommitString("the", -3, 3);
    QApplication::sendEvent(content(), &correction);
    EXPECT_EQ(text(), u"the end");
    EXPECT_EQ(selection(), (KRRange{3, 0}));
}

TEST_F(KRInputMethodTests, QueriesDescribeTheCaretsLine) {
    load(u"first\nsecond line");
    model().setSelectedRange({8, 3}, false);
    EXPECT_EQ(content()->inputMethodQuery(Qt::ImSurroundingText).toString(), QString("second line"));
    // The queries count from the caret line's start at 6. The selection {8, 3} thus gives anchor 8
    // - 6 = 2, cursor 11 - 6 = 5, and the selected text "con".
    EXPECT_EQ(content()->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 2);
    EXPECT_EQ(content()->inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    EXPECT_EQ(content()->inputMethodQuery(Qt::ImCurrentSelection).toString(), QString("con"));
    EXPECT_TRUE(content()->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRectF caret = content()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_GT(caret.height(), 0);
    EXPECT_GT(caret.top(), 0);
}

} // namespace
} // namespace kr::test
