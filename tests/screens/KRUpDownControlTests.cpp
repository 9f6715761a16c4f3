/*
 * Tests the up/down control, which SetUp limits to 6 through 50, sizes to its hint and shows.
 * Presses go to upper() or lower(), by mouse or by touch. A QSignalSpy counts the valueChanged
 * signals, and the tests check isTracking and isRepeating around each press. A tap steps once,
 * holding repeats, and releasing outside the control takes no step.
 */
#include "screens/KRUpDownControl.h"

#include "KRScreenPictures.h"
#include "KRTestTouchDevice.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kr::test {
namespace {

class KRUpDownControlTests : public ::testing::Test {
protected:
    void SetUp() override {
        control.setMinimumAllowedValue(6);
        control.setMaximumAllowedValue(50);
        control.resize(control.sizeHint());
        control.show();
        QCoreApplication::processEvents();
    }
    // Twenty pixels in, and a quarter of the height from the top or the bottom, so each point lies
    // well inside one half.
    QPoint upper() const { return {20, control.height() / 4}; }
    QPoint lower() const { return {20, 3 * control.height() / 4}; }

    KRUpDownControl control;
};

TEST_F(KRUpDownControlTests, ATapStepsOnceInTheTouchedHalfAndStopsAtTheLimits) {
    struct Case {
        const char* name;
        int start;
        bool upper;
        int expected;
        int notifications;
    };
    // A press that would step past a limit starts no tracking and sends no signal. Stepping away
    // from a limit, as in 50 down to 49, is taken.
    const Case cases[] = {
        {"up", 14, true, 15, 1},
        {"down", 14, false, 13, 1},
        {"down to the minimum", 7, false, 6, 1},
        {"up at the maximum is refused", 50, true, 50, 0},
        {"down at the minimum is refused", 6, false, 6, 0},
        {"down at the maximum is taken", 50, false, 49, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.setValue(c.start);
        QSignalSpy changed(&control, &KRUpDownControl::valueChanged);
        const QPoint point = c.upper ? upper() : lower();
        QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, point);
        // Tracking starts only when the press will produce a step.
        EXPECT_EQ(control.isTracking(), c.notifications > 0);
        QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, point);
        EXPECT_EQ(control.value(), c.expected);
        EXPECT_EQ(changed.count(), c.notifications);
        EXPECT_FALSE(control.isRepeating());
    }
}

TEST_F(KRUpDownControlTests, HoldingRepeatsToTheLimitAndTheReleaseAddsNoStep) {
    control.setValue(10);
    QSignalSpy changed(&control, &KRUpDownControl::valueChanged);
    // Holding the lower half from 10 repeats through 9, 8, 7 and 6, then stops at the minimum.
    QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, lower());
    EXPECT_TRUE(control.isRepeating());
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.value() == 6; }, 10000));
    QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, lower());
    EXPECT_EQ(control.value(), 6);
    // Four steps give four signals: reaching 6 counts as a step, and a held press at the limit
    // adds none.
    EXPECT_EQ(changed.count(), 4) << "one notification per step, none at the limit";
    EXPECT_FALSE(control.isRepeating());

    // Released in the middle of a repeat: the value stays where the repeat left it.
    control.setValue(20);
    QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, upper());
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.value() >= 22; }, 10000));
    QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, upper());
    const int released = control.value();
    // This waits longer than the first delay plus two repeats, so a repeat still running would
    // move the value.
    QTest::qWait(KRUpDownControl::kFirstRepeatDelay + 2 * KRUpDownControl::kRepeatInterval);
    EXPECT_EQ(control.value(), released);
}

TEST_F(KRUpDownControlTests, ReleasedOutsideTakesNoStepAndTouchesWorkLikeTheMouse) {
    control.setValue(10);
    QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, upper());
    // Dragging out of the control before release cancels the step, so the value stays 10.
    QTest::mouseMove(&control, QPoint(control.width() + 30, -30));
    QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, QPoint(control.width() + 30, -30));
    EXPECT_EQ(control.value(), 10);

    QPointingDevice* device = testTouchDevice();
    // A touch on the lower half behaves like the mouse: tracking while down, and one step from 10
    // to 9 on release.
    QTest::touchEvent(&control, device).press(0, lower());
    EXPECT_TRUE(control.isTracking());
    QTest::touchEvent(&control, device).release(0, lower());
    EXPECT_EQ(control.value(), 9);
    EXPECT_FALSE(control.isTracking());
}

TEST_F(KRUpDownControlTests, Picture) {
    control.setValue(14);
    control.resize(220, 93);
    saveScreenPicture(control, "updown-control");
}

} // namespace
} // namespace kr::test
