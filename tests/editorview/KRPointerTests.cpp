/*
 * Tests that mouse, wheel and touch input on the editor's content widget place the caret, select,
 * scroll and zoom. Each test loads a text, sends synthetic events at the points pointOfOffset
 * gives for character offsets, and checks the selection as a KRRange of start and length, or the
 * content's scale.
 */
#include "KREditorViewFixture.h"

#include "document/KRHeightTree.h"

#include <QPointingDevice>
#include <QScrollBar>
#include <QWheelEvent>

namespace kr::test {
namespace {

using KRMouseTests = KREditorViewFixture;

TEST_F(KRMouseTests, ClickPlacesTheCaretAndDragSelects) {
    load(u"alpha beta gamma\nsecond line");
    QTest::mouseClick(content(), Qt::LeftButton, Qt::NoModifier, pointOfOffset(8));
    EXPECT_EQ(selection(), (KRRange{8, 0}));
    QTest::mousePress(content(), Qt::LeftButton, Qt::NoModifier, pointOfOffset(2));
    QTest::mouseMove(content(), pointOfOffset(9));
    // Offset 20 lies in the second line, since the first line and its line feed take offsets 0 to
    // 16.
    QTest::mouseMove(content(), pointOfOffset(20));
    QTest::mouseRelease(content(), Qt::LeftButton, Qt::NoModifier, pointOfOffset(20));
    EXPECT_EQ(selection(), (KRRange{2, 18}));
    // Shift-click keeps the drag's anchor at 2 and moves the other end to 4.
    QTest::mouseClick(content(), Qt::LeftButton, Qt::ShiftModifier, pointOfOffset(4));
    EXPECT_EQ(selection(), (KRRange{2, 2}));
}

TEST_F(KRMouseTests, DoubleClickSelectsAWord) {
    load(u"alpha beta gamma");
    QTest::mouseDClick(content(), Qt::LeftButton, Qt::NoModifier, pointOfOffset(7));
    // Offset 7 is inside "beta", offsets 6 to 9, so the whole word is selected.
    EXPECT_EQ(selection(), (KRRange{6, 4}));
}

TEST_F(KRMouseTests, WheelScrollsAndControlWheelZooms) {
    std::u16string lines;
    for (int i = 0; i < 200; ++i)
        lines += u"line\n";
    load(lines);
    const QPointF at(100, 100);
    QWheelEvent scroll(at, content()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(content(), &scroll);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);

    QWheelEvent zoom(at, content()->mapToGlobal(at), QPoint(), QPoint(0, 120 * 3), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(content(), &zoom);
    // 1.331 is 1.1 cubed: a factor of 1.1 for each of the three notches, starting from scale 1.
    EXPECT_NEAR(content()->scale(), 1.331f, 0.001f);
    // Twenty more zoom events would pass any bound; the scale stops exactly at the maximum.
    for (int i = 0; i < 20; ++i)
        QApplication::sendEvent(content(), &zoom);
    EXPECT_EQ(content()->scale(), KRCodeEditorView::kMaximumScale);
}

TEST_F(KRMouseTests, ClickInTheLineNumbersSelectsTheLine) {
    content()->setShowLineNumbers(true);
    load(u"first\nsecond\nthird");
    // Offset 8 is in "second", which starts at 6; the range covers its six characters but not its
    // line feed.
    const QPoint gutter(static_cast<int>(model().geometry().edgeInsets().left + 2), pointOfOffset(8).y());
    QTest::mouseClick(content(), Qt::LeftButton, Qt::NoModifier, gutter);
    EXPECT_EQ(selection(), (KRRange{6, 6}));
}

// Touches from a touchscreen, as a phone sends them.
class KRTouchTests : public KREditorViewFixture {
protected:
    void SetUp() override {
        KREditorViewFixture::SetUp();
        // One device for the run, owned by the application.
        static QPointingDevice* device = [] {
            // Made once, on the first SetUp, and reused by every later test; the application as
            // parent keeps it alive for the run.
            QPointingDevice* made = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
            made->setParent(QCoreApplication::instance());
            return made;
        }();
        touchscreen = device;
    }
    void tap(QPoint point) {
        QTest::touchEvent(content(), touchscreen).press(0, point);
        QTest::touchEvent(content(), touchscreen).release(0, point);
    }
    QPointingDevice* touchscreen = nullptr;
};

TEST_F(KRTouchTests, TapInTheGutterSelectsTheLineWithoutItsLineFeed) {
    content()->setShowLineNumbers(true);
    load(u"first\nsecond\nthird");
    // Offset 14 is in "third", offsets 13 to 17.
    tap(QPoint(static_cast<int>(model().geometry().edgeInsets().left + 1), pointOfOffset(14).y()));
    EXPECT_EQ(selection(), (KRRange{13, 5}));
}

TEST_F(KRTouchTests, TapInsideAWordPutsTheCaretAtItsStart) {
    load(u"one two three");
    // Offset 6 is inside "two", which starts at 4.
    tap(pointOfOffset(6));
    EXPECT_EQ(selection(), (KRRange{4, 0}));
}

TEST_F(KRTouchTests, TapAndDragStretchesTheSelectionFromTheWord) {
    load(u"one two three four");
    QTest::qWait(400); // not a double tap with an earlier test's tap
    const QPoint start = pointOfOffset(5);
    // Tap, then press at the same spot and drag: the selection starts at the tapped word's start,
    // 4, and ends where the finger lifts, 16.
    tap(start);
    QTest::touchEvent(content(), touchscreen).press(0, start);
    QTest::touchEvent(content(), touchscreen).move(0, pointOfOffset(11));
    QTest::touchEvent(content(), touchscreen).move(0, pointOfOffset(16));
    QTest::touchEvent(content(), touchscreen).release(0, pointOfOffset(16));
    EXPECT_EQ(selection(), (KRRange{4, 12}));
}

TEST_F(KRTouchTests, TwoFingerSwipeMovesAWord) {
    load(u"one two three");
    model().setSelectedRange({0, 0}, false);
    const QPoint a(100, 100), b(100, 140);
    QTest::touchEvent(content(), touchscreen).press(0, a).press(1, b);
    QTest::touchEvent(content(), touchscreen).move(0, a + QPoint(20, 0)).move(1, b + QPoint(20, 0));
    // Both fingers move 60 pixels right together; the caret goes from 0 to 3, the end of "one".
    QTest::touchEvent(content(), touchscreen).move(0, a + QPoint(60, 2)).move(1, b + QPoint(60, 2));
    QTest::touchEvent(content(), touchscreen).release(0, a + QPoint(60, 2)).release(1, b + QPoint(60, 2));
    EXPECT_EQ(selection(), (KRRange{3, 0}));
}

TEST_F(KRTouchTests, PinchZoomsWhenItEnds) {
    load(u"text");
    // The fingers start 100 pixels apart and end 200 apart, so the scale becomes 2 once they lift.
    const QPoint a(150, 100), b(250, 100);
    QTest::touchEvent(content(), touchscreen).press(0, a).press(1, b);
    QTest::touchEvent(content(), touchscreen).move(0, a - QPoint(30, 0)).move(1, b + QPoint(30, 0));
    QTest::touchEvent(content(), touchscreen).move(0, a - QPoint(50, 0)).move(1, b + QPoint(50, 0));
    EXPECT_EQ(content()->scale(), 1); // stretched until the fingers lift
    QTest::touchEvent(content(), touchscreen).release(0, a - QPoint(50, 0)).release(1, b + QPoint(50, 0));
    EXPECT_NEAR(content()->scale(), 2.0f, 0.01f);
}

} // namespace
} // namespace kr::test
