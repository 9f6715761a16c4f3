// The tablet's navigation wheel driven as a finger drives it: arrows that move and repeat while held, the
// selection's two ends, the close button, the drag handle and the kept place.
#include "KREditorViewFixture.h"

#include "editorview/KRCodeEditorNavigationWheel.h"
#include "foundation/KRSettingsStore.h"

#include <QLineEdit>

#include <cstdlib>

namespace kr::test {
namespace {

using Button = KRCodeEditorNavigationWheel::Button;

class KRNavigationWheelTests : public KREditorViewFixture {
protected:
    void SetUp() override {
        KRSettingsStore& settings = KRSettingsStore::standard();
        for (const char* key :
             {KRCodeEditorNavigationWheel::kPositionKey, KRCodeEditorNavigationWheel::kLastPositionKey,
              KRCodeEditorNavigationWheel::kHiddenByFocusLossKey})
            (void)settings.removeObject(key);
        makeEditor(true, QSize(800, 600));
    }
    KRCodeEditorNavigationWheel& wheel() { return *view->navigationWheel(); }
    QPoint centreOf(Button button) {
        return KRCodeEditorNavigationWheel::buttonRect(button).center().toPoint();
    }
    void tapButton(Button button) { QTest::mouseClick(&wheel(), Qt::LeftButton, {}, centreOf(button)); }
};

TEST_F(KRNavigationWheelTests, OnlyATabletHasOneAndItsButtonsAreForFingers) {
    ASSERT_NE(view->navigationWheel(), nullptr);
    EXPECT_FALSE(wheel().isVisible()) << "hidden until asked for";
    load(u"int main(void) {\n    return 0;\n}\n");
    view->toggleNavigationWheel();
    EXPECT_TRUE(wheel().isVisible());
    if (const char* folder = std::getenv("QUILLOMAT_SCREENSHOT_DIR"))
        view->grab().save(QString::fromLocal8Bit(folder) + "/navigation-wheel-tablet.png");
    // Each button 44 pixels or more, none over another, each found where it is drawn.
    const std::vector<Button> buttons{
        Button::up,           Button::down,  Button::left, Button::right, Button::selectionStart,
        Button::selectionEnd, Button::close, Button::move};
    for (Button button : buttons) {
        const QRectF r = KRCodeEditorNavigationWheel::buttonRect(button);
        EXPECT_GE(std::min(r.width(), r.height()), 44);
        EXPECT_EQ(wheel().buttonAt(r.center()), button);
        for (Button other : buttons) {
            if (other != button) {
                EXPECT_FALSE(r.intersects(KRCodeEditorNavigationWheel::buttonRect(other)));
            }
        }
    }
    view->toggleNavigationWheel();
    EXPECT_FALSE(wheel().isVisible());

    makeEditor(false);
    EXPECT_EQ(view->navigationWheel(), nullptr);
    view->toggleNavigationWheel(); // a phone has none: nothing happens
}

TEST_F(KRNavigationWheelTests, ATwoFingerTapShowsAndHidesIt) {
    static QPointingDevice* touchscreen = [] {
        QPointingDevice* made = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    load(u"text");
    const QPoint a(200, 200), b(260, 200);
    for (bool shown : {true, false}) {
        QTest::touchEvent(content(), touchscreen).press(0, a).press(1, b);
        QTest::touchEvent(content(), touchscreen).release(0, a).release(1, b);
        EXPECT_EQ(wheel().isVisible(), shown);
    }
}

TEST_F(KRNavigationWheelTests, ArrowsMoveTheCaretAndRepeatWhileHeld) {
    load(u"first line\nsecond line\nthird line");
    model().setSelectedRange({3, 0}, false);
    view->toggleNavigationWheel();
    struct Case {
        Button button;
        uint32_t caret;
    } cases[] = {{Button::right, 4}, {Button::down, 15}, {Button::left, 14}, {Button::up, 3}};
    for (const Case& entry : cases) {
        tapButton(entry.button);
        EXPECT_EQ(selection(), (KRRange{entry.caret, 0}));
    }
    // Held: one step at once, then more after the first pause.
    QTest::mousePress(&wheel(), Qt::LeftButton, {}, centreOf(Button::right));
    EXPECT_EQ(selection(), (KRRange{4, 0}));
    QTest::qWait(KRCodeEditorNavigationWheel::kFirstRepeatMilliseconds +
                 3 * KRCodeEditorNavigationWheel::kRepeatMilliseconds);
    QTest::mouseRelease(&wheel(), Qt::LeftButton, {}, centreOf(Button::right));
    const uint32_t held = selection().location;
    EXPECT_GE(held, 5u);
    QTest::qWait(3 * KRCodeEditorNavigationWheel::kRepeatMilliseconds);
    EXPECT_EQ(selection().location, held) << "let go, it stops";
}

TEST_F(KRNavigationWheelTests, TheSelectionButtonsGrowAndShrinkEitherEnd) {
    load(u"alpha beta gamma");
    model().setSelectedRange({8, 0}, false); // inside "beta"
    view->toggleNavigationWheel();

    // The start: the word part before the caret, then arrows move the start and never past the end.
    tapButton(Button::selectionStart);
    EXPECT_EQ(selection(), (KRRange{6, 2}));
    EXPECT_TRUE(wheel().isSelectionStartSelected());
    EXPECT_FALSE(wheel().isSelectionEndSelected());
    tapButton(Button::left);
    EXPECT_EQ(selection(), (KRRange{5, 3}));
    tapButton(Button::right);
    tapButton(Button::right);
    tapButton(Button::right);
    EXPECT_EQ(selection(), (KRRange{7, 1})) << "the start stays one unit before the end";
    // Chosen again, the start goes: the caret at the end.
    tapButton(Button::selectionStart);
    EXPECT_EQ(selection(), (KRRange{8, 0}));
    EXPECT_FALSE(wheel().isSelectionStartSelected());

    // The end: the word part after the caret; the arrows move the end.
    tapButton(Button::selectionEnd);
    EXPECT_EQ(selection(), (KRRange{8, 2}));
    EXPECT_TRUE(wheel().isSelectionEndSelected());
    tapButton(Button::right);
    EXPECT_EQ(selection(), (KRRange{8, 3}));
    tapButton(Button::left);
    tapButton(Button::left);
    tapButton(Button::left);
    EXPECT_EQ(selection(), (KRRange{8, 1})) << "the end stays one unit after the start";
    // With a selection, the other button chooses the other end to move.
    tapButton(Button::selectionStart);
    EXPECT_TRUE(wheel().isSelectionStartSelected());
    EXPECT_FALSE(wheel().isSelectionEndSelected());
    tapButton(Button::left);
    EXPECT_EQ(selection(), (KRRange{7, 2}));

    // At the text's ends there is nothing to take.
    model().setSelectedRange({0, 0}, false);
    tapButton(Button::selectionStart);
    EXPECT_EQ(selection(), (KRRange{0, 0}));
    model().setSelectedRange({16, 0}, false);
    tapButton(Button::selectionEnd);
    EXPECT_EQ(selection(), (KRRange{16, 0}));
}

TEST_F(KRNavigationWheelTests, ItsPlaceIsKeptAndItFollowsTheFocus) {
    load(u"text");
    view->toggleNavigationWheel();
    // At first in the bottom right corner of the text's area, wholly inside, clear of the scroll bars.
    const QRect area = view->viewport()->geometry();
    EXPECT_EQ(wheel().geometry().bottomRight(), area.bottomRight());
    EXPECT_EQ(wheel().positionFraction(), QPointF(1, 1));

    // Dragged by its handle towards the middle, and let go: the place is kept as fractions.
    const QPoint grip = centreOf(Button::move);
    QTest::mousePress(&wheel(), Qt::LeftButton, {}, grip);
    QMouseEvent drag(QEvent::MouseMove, QPointF(grip - QPoint(300, 200)), wheel().mapToGlobal(QPointF(grip)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&wheel(), &drag);
    QTest::mouseRelease(&wheel(), Qt::LeftButton, {}, grip - QPoint(300, 200));
    const QPoint moved = wheel().pos();
    EXPECT_EQ(moved, area.bottomRight() + QPoint(1, 1) - QPoint(200 + 300, 200 + 200));
    const std::optional<std::string> kept =
        KRSettingsStore::standard().stringForKey(KRCodeEditorNavigationWheel::kPositionKey);
    ASSERT_TRUE(kept);
    const std::optional<QPointF> fraction = KRCodeEditorNavigationWheel::parsePoint(*kept);
    ASSERT_TRUE(fraction);
    EXPECT_NEAR(fraction->x(), (moved.x() + 100.0) / area.width(), 1e-4);
    EXPECT_NEAR(fraction->y(), (moved.y() + 100.0) / area.height(), 1e-4);

    // A smaller editor keeps it at the same share of its size.
    view->resize(700, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->size(), QSize(700, 500));
    const QRect smaller = view->viewport()->geometry();
    EXPECT_NEAR(wheel().pos().x() + 100, fraction->x() * smaller.width(), 1);
    EXPECT_NEAR(wheel().pos().y() + 100, fraction->y() * smaller.height(), 1);

    // Away with the keyboard focus, back with it; closed, it stays away.
    QLineEdit elsewhere(view.get());
    elsewhere.show();
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(wheel().isVisible());
    content()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(wheel().isVisible());
    tapButton(Button::close);
    EXPECT_FALSE(wheel().isVisible());
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    content()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(wheel().isVisible());
}

TEST_F(KRNavigationWheelTests, StoredPlacesAreReadCarefully) {
    struct Case {
        const char* text;
        std::optional<QPointF> point;
    } cases[] = {
        {"{0.5, 0.25}", QPointF(0.5, 0.25)},
        {"{1,1}", QPointF(1, 1)},
        {" {0, 0.75} ", QPointF(0, 0.75)},
        {"0.5, 0.25", std::nullopt},
        {"{0.5}", std::nullopt},
        {"{x, y}", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(KRCodeEditorNavigationWheel::parsePoint(entry.text), entry.point) << entry.text;
    // A place outside the editor is pulled inside.
    (void)KRSettingsStore::standard().setObject(KRValue(std::string("{-3, 7}")),
                                                KRCodeEditorNavigationWheel::kPositionKey);
    view->toggleNavigationWheel();
    EXPECT_EQ(wheel().geometry().bottomLeft(), view->viewport()->geometry().bottomLeft());
}

} // namespace
} // namespace kr::test
