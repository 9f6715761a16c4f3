/*
 * Tests the row of extra keys above the editor. Its swipe keys type a middle character on a tap
 * and a corner character when the finger or mouse moves towards a corner. A command key tabs,
 * untabs, deletes forward and jumps to the line ends. Other tests cover the phone-only popup, the
 * undo control and hide button, the visibility setting, and the layout against an on-screen
 * keyboard. Touches go through swipe(), which presses at a key's centre, moves by offsets from
 * that centre and releases at the last point. A final test saves pictures at phone and tablet
 * sizes in two themes.
 */
#include "screens/KRExtraKeysRow.h"

#include "KREditorScreenFixture.h"
#include "KRScreenPictures.h"
#include "KRTestTouchDevice.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KREditorScreenControls.h"
#include "screens/KREditorToolbar.h"
#include "screens/KRSwipeButton.h"
#include "screens/KRUndoRedoControl.h"

#include <QMouseEvent>
#include <QToolButton>

namespace kr::test {
namespace {

using KRExtraKeysRowTests = KREditorScreenFixture;

KRExtraKeysRow& row(KREditorScreen* screen) {
    return screen->controls().extraKeysRow();
}

// A finger down in the key's middle, moved by the steps in turn, and lifted where the last one ends.
void swipe(KRSwipeButton* key, std::initializer_list<QPoint> steps) {
    // Each step is an offset from this centre, not from the previous point; with no steps the
    // release is at the centre, which makes a tap.
    const QPoint start(key->width() / 2, key->height() / 2);
    QTest::touchEvent(key, testTouchDevice()).press(0, start, key);
    QPoint at = start;
    for (QPoint step : steps) {
        at = start + step;
        QTest::touchEvent(key, testTouchDevice()).move(0, at, key);
    }
    QTest::touchEvent(key, testTouchDevice()).release(0, at, key);
}

// The table pins the mapping: 0 is the middle, 1 to 4 are the upper-left, upper-right, lower-left
// and lower-right corners, and -1 is nothing. With both axes under 10 it stays in the middle
// ({9.9, -9.9} gives 0). Straight right gives 2, down gives 3, and both left and up give 1. Past
// 120 on an axis gives -1, so {120, 0} still gives 2 but {120.5, 0} gives -1.
TEST(KRSwipeButtonTests, MovementChoosesThePosition) {
    struct Case {
        QPointF delta;
        int position;
    };
    const Case cases[] = {
        {{0, 0}, 0},   {{9.9, -9.9}, 0}, {{-12, -12}, 1}, {{12, -12}, 2},   {{-12, 12}, 3},
        {{12, 12}, 4}, {{10, 0}, 2},     {{0, 10}, 3},    {{-10, 0}, 1},    {{0, -10}, 1},
        {{120, 0}, 2}, {{120.5, 0}, -1}, {{0, -121}, -1}, {{-30, 200}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRSwipeButton::positionForMovement(c.delta), c.position)
            << c.delta.x() << ", " << c.delta.y();
}

TEST_F(KRExtraKeysRowTests, ATapGivesTheMiddleAndASwipeTheCornerTowardsWhichItMoves) {
    open("notes.txt", "");
    content()->setFocus();
    QCoreApplication::processEvents();
    // With these five swipes key 1 gives the quote in the middle, then (, ), [ and ] from the
    // upper-left, upper-right, lower-left and lower-right corners.
    KRSwipeButton* brackets = row(screen).swipeButtons().at(1);
    swipe(brackets, {});
    swipe(brackets, {QPoint(-14, -14)});
    swipe(brackets, {QPoint(14, -14)});
    swipe(brackets, {QPoint(-14, 14)});
    swipe(brackets, {QPoint(14, 14)});
    // Too far is nothing; coming back within reach chooses again.
    KRSwipeButton* operators = row(screen).swipeButtons().at(5);
    // 130 to the left is out of reach and types nothing; the second swipe goes that far and then
    // back to {-20, -20}, the upper-left corner, which is the minus.
    swipe(operators, {QPoint(-130, 0)});
    swipe(operators, {QPoint(-130, 0), QPoint(-20, -20)});
    EXPECT_EQ(model().text(), u"\"()[]-");
    // After release the key holds no position and no press.
    EXPECT_EQ(brackets->activePosition(), -1);
    EXPECT_FALSE(brackets->isPressed());

    // The mouse works the same way.
    KRSwipeButton* punctuation = row(screen).swipeButtons().at(7);
    const QPoint middle(punctuation->width() / 2, punctuation->height() / 2);
    QTest::mousePress(punctuation, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseMove(punctuation, middle + QPoint(15, 15));
    // Moving {15, 15} with the mouse picks key 7's lower-right corner, the full stop.
    QTest::mouseRelease(punctuation, Qt::LeftButton, Qt::NoModifier, middle + QPoint(15, 15));
    EXPECT_EQ(model().text(), u"\"()[]-.");
    // The characters came as typed text: one undo takes them back.
    model().undoStack().closeEventGroup();
    EXPECT_TRUE(model().canUndo());
}

TEST_F(KRExtraKeysRowTests, TheFirstKeyTabsUntabsDeletesForwardAndMovesToTheLineEnds) {
    open("notes.txt", "ab\n");
    content()->setFocus();
    QCoreApplication::processEvents();
    KRSwipeButton* commands = row(screen).swipeButtons().at(0);
    // An empty selection at 1, between a and b.
    model().setSelectedRange({1, 0});
    // A tap inserts a tab at the caret.
    swipe(commands, {});
    EXPECT_EQ(model().text(), u"a\tb\n");
    swipe(commands, {QPoint(-14, -14)}); // untab
    EXPECT_EQ(model().text(), u"ab\n");
    // On "ab" the line end is 2 and the line start is 0.
    swipe(commands, {QPoint(14, 14)}); // line end
    EXPECT_EQ(model().selectedRange(), (KRRange{2, 0}));
    swipe(commands, {QPoint(-14, 14)}); // line start
    EXPECT_EQ(model().selectedRange(), (KRRange{0, 0}));
    // With the caret at 0, the forward delete takes the a.
    swipe(commands, {QPoint(14, -14)}); // forward delete
    EXPECT_EQ(model().text(), u"b\n");

    model().setSoftTabs(true);
    model().setTabWidth(4);
    swipe(commands, {});
    EXPECT_EQ(model().text(), u"    b\n") << "a tab follows the soft-tab rule as a typed one does";

    // Without the keyboard no key changes the text.
    content()->clearFocus();
    QCoreApplication::processEvents();
    swipe(row(screen).swipeButtons().at(2), {});
    swipe(commands, {QPoint(14, -14)});
    EXPECT_EQ(model().text(), u"    b\n");
}

TEST_F(KRExtraKeysRowTests, APhoneKeyShowsItsPopupAboveTheFingerWhilePressed) {
    open("notes.txt", "");
    KRSwipeButton* key = row(screen).swipeButtons().at(3);
    const QRect frame = key->geometry();
    const QPoint middle(key->width() / 2, key->height() / 2);
    QTest::touchEvent(key, testTouchDevice()).press(0, middle, key);
    // The popup is compared with the key's frame mapped into the window: its bottom sits one pixel
    // above the key's bottom and its centre lines up with the key's.
    const std::optional<QRect> popup = key->popupGeometry();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->size(), KRSwipeButton::kPopupSize);
    const QRect keyInWindow(key->mapTo(key->window(), QPoint(0, 0)), key->size());
    EXPECT_EQ(popup->bottom(), keyInWindow.bottom() - 1);
    EXPECT_EQ(popup->center().x(), keyInWindow.center().x());
    QTest::touchEvent(key, testTouchDevice()).release(0, middle, key);
    EXPECT_FALSE(key->popupGeometry());
    // Release removes the popup and leaves the key's frame where it was.
    EXPECT_EQ(key->geometry(), frame);

    // A tablet's key stays as it is.
    makeScreen(kTabletSize, true);
    open("notes.txt", "");
    KRSwipeButton* tabletKey = row(screen).swipeButtons().at(3);
    QTest::touchEvent(tabletKey, testTouchDevice()).press(0, QPoint(10, 10), tabletKey);
    EXPECT_FALSE(tabletKey->popupGeometry());
    QTest::touchEvent(tabletKey, testTouchDevice()).release(0, QPoint(10, 10), tabletKey);
}

TEST_F(KRExtraKeysRowTests, TheRowsUndoControlAndHideButtonAct) {
    open("notes.txt", "");
    content()->setFocus();
    QCoreApplication::processEvents();
    // Tapping key 6 types a character, and the test waits up to five seconds for the undo button
    // to become enabled.
    swipe(row(screen).swipeButtons().at(6), {});
    KRUndoRedoControl* undo = row(screen).undoRedoControl();
    EXPECT_TRUE(QTest::qWaitFor([&] { return undo->isUndoEnabled(); }, 5000));
    QTest::mouseClick(undo->undoButton(), Qt::LeftButton);
    EXPECT_EQ(model().text(), u"");
    EXPECT_TRUE(undo->isRedoEnabled());
    EXPECT_TRUE(content()->hasFocus()) << "the row's buttons leave the keyboard up";

    QTest::mouseClick(row(screen).hideKeyboardButton(), Qt::LeftButton);
    EXPECT_FALSE(content()->hasFocus());
}

TEST_F(KRExtraKeysRowTests, TheSettingHidesTheRowUnlessAnOnScreenKeyboardShows) {
    QTemporaryDir folder;
    // A settings store in its own temporary folder, apart from the fixture's root.
    KRSettingsStore settings(folder.filePath("settings.json").toStdString());
    KREditorScreenControls& controls = screen->controls();
    controls.setSettingsStore(&settings);
    EXPECT_TRUE(row(screen).isVisible()) << "shown when nothing is set";
    // Setting the key to false and refreshing hides the row; a non-empty keyboard rectangle shows
    // it again, and an empty one hides it.
    ASSERT_TRUE(settings.setObject(KRValue(false), KREditorScreenControls::kShowExtraKeysKey));
    controls.refreshExtraKeysRow();
    EXPECT_FALSE(row(screen).isVisible());
    controls.setKeyboardRectangle(QRectF(0, 500, 390, 260));
    EXPECT_TRUE(row(screen).isVisible());
    controls.setKeyboardRectangle(QRectF());
    EXPECT_FALSE(row(screen).isVisible());
}

TEST_F(KRExtraKeysRowTests, TheEditorAndTheRowEndAboveAKeyboardAndTheToolbarWaitsBehindIt) {
    open("notes.txt", "one\n");
    KREditorScreenControls& controls = screen->controls();
    QWidget* window = screen->window();
    auto bottomInWindow = [&](QWidget* widget) {
        // The bottom edge of a widget, in window coordinates.
        return widget->mapTo(window, QPoint(0, widget->height())).y();
    };
    QCoreApplication::processEvents();
    // With no keyboard the toolbar reaches the window's bottom, and the row ends where the toolbar
    // begins.
    EXPECT_EQ(bottomInWindow(&controls.toolbar()), window->height());
    EXPECT_EQ(bottomInWindow(&row(screen)), controls.toolbar().mapTo(window, QPoint(0, 0)).y());

    const int keyboardTop = 480;
    // The keyboard runs from 480 to the window's bottom: the toolbar hides, the row ends at 480,
    // and the editor ends at or above the row's top.
    controls.setKeyboardRectangle(QRectF(0, keyboardTop, window->width(), window->height() - keyboardTop));
    QCoreApplication::processEvents();
    EXPECT_FALSE(controls.toolbar().isVisible());
    EXPECT_TRUE(row(screen).isVisible());
    EXPECT_EQ(bottomInWindow(&row(screen)), keyboardTop);
    EXPECT_LE(bottomInWindow(&screen->editorView()), row(screen).mapTo(window, QPoint(0, 0)).y());

    controls.setKeyboardRectangle(QRectF());
    QCoreApplication::processEvents();
    EXPECT_TRUE(controls.toolbar().isVisible());
    EXPECT_EQ(bottomInWindow(&controls.toolbar()), window->height());
}

} // namespace
} // namespace kr::test

namespace kr::test {
namespace {

// Several lines with a comment, a loop, a template string and both kinds of quote, so the pictures
// show varied text.
const char* const kSample = "// Greets everyone who asks.\n"
                            "function greet(names) {\n"
                            "    for (const name of names) {\n"
                            "        console.log(`Hello, ${name}!`);\n"
                            "    }\n"
                            "    return names.length > 0 ? \"done\" : 'nobody';\n"
                            "}\n\n"
                            "greet([\"Ada\", \"Linus\"]);\n";

TEST_F(KRExtraKeysRowTests, Pictures) {
    struct Shot {
        const char* name;
        QSize size;
        bool tablet;
        const char* theme;
    };
    // Each theme at phone and tablet size, each with the keyboard focus in the content view.
    const Shot shots[] = {
        {"editor-phone", kPhoneSize, false, "Vintage"},
        {"editor-phone-dark", kPhoneSize, false, "One Dark Pro"},
        {"editor-tablet", kTabletSize, true, "Vintage"},
        {"editor-tablet-dark", kTabletSize, true, "One Dark Pro"},
    };
    for (const Shot& shot : shots) {
        makeScreen(shot.size, shot.tablet, shot.theme);
        open("greet.js", kSample);
        content()->setFocus();
        // Location 60 falls in the third line, "    for (const name of names) {", just after for.
        model().setSelectedRange({60, 0});
        QCoreApplication::processEvents();
        content()->renderVisibleNow();
        saveScreenPicture(*stack, shot.name);
    }
    // A phone key swiped towards its upper right corner.
    makeScreen(kPhoneSize, false, "Vintage");
    open("greet.js", kSample);
    content()->setFocus();
    content()->renderVisibleNow();
    KRSwipeButton* key = row(screen).swipeButtons().at(1);
    const QPoint middle(key->width() / 2, key->height() / 2);
    // Sent straight to the key: the pictures are taken at a pixel ratio the window system maps touches with.
    QMouseEvent press(QEvent::MouseButtonPress, middle, key->mapToGlobal(middle), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(key, &press);
    const QPoint corner = middle + QPoint(14, -14);
    QMouseEvent move(QEvent::MouseMove, corner, key->mapToGlobal(corner), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(key, &move);
    // The popup is up during the swipe, so the picture shows it.
    ASSERT_TRUE(key->popupGeometry());
    saveScreenPicture(*stack, "editor-phone-swipe");
    QMouseEvent release(QEvent::MouseButtonRelease, corner, key->mapToGlobal(corner), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(key, &release);
    // Releasing at the upper-right corner types key 1's ), which is found at the start of the
    // text.
    EXPECT_TRUE(model().text().starts_with(u")"));
}

} // namespace
} // namespace kr::test
