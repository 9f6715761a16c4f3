/*
 * Exercises the navigation stack through its public calls and the tool buttons of its bar, which
 * the tests find by object name or by the action a button shows. Screens are plain widgets named
 * through setWindowTitle and pushed onto the stack, which takes them over. Popping closes the top
 * screen, which may refuse in its closeEvent, and deletes it later unless it was marked as kept.
 * Because that deletion is posted rather than done at once, tests flush deferred deletions with
 * sendPostedEvents before checking a QPointer.
 */
#include "screens/KRNavigationStack.h"

#include "KRScreenPictures.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace kr::test {
namespace {

// A screen that may refuse to go, as one with unsaved input does.
class RefusingScreen : public QWidget {
public:
    // Read at each close event; a test sets it to stop a pop and then clears it to let the same
    // pop go through.
    bool refuse = false;

protected:
    // Ignoring the close event is how a screen tells the stack that it stays.
    void closeEvent(QCloseEvent* event) override {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// The default argument creates a new widget on each call. Every caller pushes it, and the stack
// takes it over from there.
QWidget* screenTitled(const char* title, QWidget* screen = new QWidget) {
    screen->setWindowTitle(title);
    return screen;
}

// Returns null when the bar holds no tool button with that object name; the tests use "backButton"
// and "titleButton".
QToolButton* button(KRNavigationStack& stack, const char* name) {
    return stack.bar()->findChild<QToolButton*>(name);
}

TEST(KRNavigationStackTests, PushShowsTheScreenUnderItsTitleAndBackReturnsToThePreviousOne) {
    KRNavigationStack stack;
    stack.resize(360, 600);
    stack.show();
    QWidget* root = screenTitled("Documents");
    stack.push(root);
    // The first screen pushed is the root, which has nothing to go back to, so the back button
    // stays hidden.
    EXPECT_FALSE(button(stack, "backButton")->isVisible());
    EXPECT_EQ(button(stack, "titleButton")->text(), "Documents");

    QPointer<QWidget> editor = screenTitled("notes.txt");
    stack.push(editor);
    EXPECT_EQ(stack.topScreen(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(KRNavigationStack::of(editor), &stack);
    EXPECT_EQ(button(stack, "titleButton")->text(), "notes.txt");
    EXPECT_TRUE(button(stack, "backButton")->isVisible());
    // The back button names the screen it returns to.
    EXPECT_TRUE(button(stack, "backButton")->text().contains("Documents"));

    // The title follows the screen while it is shown.
    editor->setWindowTitle("renamed.txt");
    EXPECT_EQ(button(stack, "titleButton")->text(), "renamed.txt");

    QTest::mouseClick(button(stack, "backButton"), Qt::LeftButton);
    EXPECT_EQ(stack.topScreen(), root);
    EXPECT_EQ(stack.count(), 1);
    // The popped screen is deleted through a posted event, so the QPointer goes null only after
    // that event is sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull()) << "a popped screen is deleted";
    // The root stays.
    EXPECT_FALSE(stack.pop());
    EXPECT_EQ(stack.count(), 1);
}

TEST(KRNavigationStackTests, AScreenThatRefusesToCloseStaysOnTop) {
    KRNavigationStack stack;
    stack.show();
    stack.push(screenTitled("Root"));
    auto* middle = screenTitled("Middle");
    stack.push(middle);
    auto* refusing = new RefusingScreen;
    refusing->refuse = true;
    stack.push(refusing);
    QSignalSpy popped(&stack, &KRNavigationStack::screenPopped);

    // The refusing top screen stops popTo at once, so the middle screen stays too and screenPopped
    // is not emitted.
    EXPECT_FALSE(stack.popTo(stack.screenAt(0)));
    EXPECT_EQ(stack.topScreen(), refusing);
    EXPECT_EQ(popped.count(), 0);

    refusing->refuse = false;
    EXPECT_TRUE(stack.popTo(stack.screenAt(0)));
    EXPECT_EQ(stack.count(), 1);
    // Two screens go, the refusing one and the middle one, with one screenPopped each.
    EXPECT_EQ(popped.count(), 2);
}

TEST(KRNavigationStackTests, AScreenKeptWhenPoppedSurvivesAndCanBePushedAgain) {
    QPointer<QWidget> kept = screenTitled("notes.txt");
    {
        KRNavigationStack stack;
        stack.show();
        stack.push(screenTitled("Documents"));
        // The screen is marked as kept before its first push. The mark lasts across both rounds of
        // pushing and popping.
        KRNavigationStack::setKeptWhenPopped(kept, true);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            stack.push(kept);
            // Pushing a screen that is already in the stack leaves the count at 2.
            stack.push(kept); // already there: nothing happens
            EXPECT_EQ(stack.count(), 2);
            EXPECT_TRUE(kept->isVisible());
            ASSERT_TRUE(stack.pop());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(kept.isNull()) << "a kept screen is not deleted";
            EXPECT_FALSE(kept->isVisible());
            EXPECT_FALSE(stack.contains(kept));
            EXPECT_EQ(stack.count(), 1);
        }
        // An ordinary screen still goes.
        QPointer<QWidget> other = screenTitled("Settings");
        stack.push(other);
        ASSERT_TRUE(stack.pop());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(other.isNull());
    }
    // The kept screen was popped and is no longer counted, yet the stack's destruction deletes it.
    EXPECT_TRUE(kept.isNull()) << "the stack still owns a kept screen";
}

TEST(KRNavigationStackTests, TheTopScreensActionsAreTouchSizedButtonsInTheBar) {
    KRNavigationStack stack;
    stack.show();
    QWidget* screen = screenTitled("Editor");
    int triggered = 0;
    // The stack shows the actions of the top screen as bar buttons, so an action added to the
    // screen must show up in the bar.
    QAction* search = screen->addAction("Search");
    QObject::connect(search, &QAction::triggered, [&] { ++triggered; });
    stack.push(screen);

    QToolButton* found = nullptr;
    for (QToolButton* candidate : stack.bar()->findChildren<QToolButton*>())
        if (candidate->defaultAction() == search && candidate->isVisible()) found = candidate;
    ASSERT_NE(found, nullptr);
    EXPECT_GE(found->height(), KRNavigationStack::kMinimumTouchSize);
    EXPECT_GE(found->width(), KRNavigationStack::kMinimumTouchSize);
    QTest::mouseClick(found, Qt::LeftButton);
    EXPECT_EQ(triggered, 1);

    // A pushed screen without actions shows none of the editor's.
    stack.push(screenTitled("Settings"));
    // Deleted buttons of the editor could still be found as children until deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QToolButton* candidate : stack.bar()->findChildren<QToolButton*>())
        EXPECT_NE(candidate->defaultAction(), search);
}

// Changing an action makes the bar's buttons again; that must wait until the action has told every widget
// showing it, or it changes that list while the action walks it (a crash at the editor's first file load).
TEST(KRNavigationStackTests, ActionsChangedWhileShownUpdateTheirButtonsSafely) {
    KRNavigationStack stack;
    stack.show();
    QWidget* screen = screenTitled("Editor");
    std::vector<QAction*> actions;
    for (const char* name : {"Menu", "Share", "Undo"})
        actions.push_back(screen->addAction(name));
    stack.push(screen);
    for (int round = 0; round < 3; ++round) {
        for (QAction* action : actions)
            action->setEnabled(round % 2 == 1);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int shown = 0;
    for (QToolButton* candidate : stack.bar()->findChildren<QToolButton*>()) {
        if (!candidate->isVisible() || !candidate->defaultAction()) continue;
        ++shown;
        EXPECT_FALSE(candidate->isEnabled()) << candidate->text().toStdString();
    }
    // Exactly three visible action buttons: rebuilding neither duplicated nor lost any of them.
    EXPECT_EQ(shown, 3);
}

// On a phone a long file name must not push the title off the bar, nor a long title the back button.
TEST(KRNavigationStackTests, LongTitlesGiveWayOnANarrowBar) {
    KRNavigationStack stack;
    stack.resize(kPhoneSize);
    stack.show();
    const QString longName = "a-rather-long-file-name-for-a-phone-screen-of-notes.markdown";
    stack.push(screenTitled(longName.toUtf8().constData()));
    stack.push(screenTitled("Settings"));
    QCoreApplication::processEvents();
    QToolButton* back = button(stack, "backButton");
    QToolButton* title = button(stack, "titleButton");
    // The previous title is too long for a narrow bar, so the back button shows the generic "Back"
    // instead.
    EXPECT_EQ(back->text(), "‹ Back");
    // At 390 wide on a phone, that means a back button of at most 156 and a title of at least 195.
    EXPECT_LE(back->width(), stack.width() * 2 / 5);
    EXPECT_EQ(title->text(), "Settings");
    EXPECT_GE(title->width(), stack.width() / 2);

    stack.push(screenTitled(longName.toUtf8().constData()));
    QCoreApplication::processEvents();
    // The title is shortened in the middle, so both the start and the extension stay visible, and
    // it must fit both the button's width and the bar.
    EXPECT_EQ(back->text(), "‹ Settings") << "a short one stays whole";
    const QString shown = title->text();
    EXPECT_LT(shown.size(), longName.size());
    EXPECT_TRUE(shown.startsWith("a-rather") && shown.endsWith(".markdown")) << shown.toStdString();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), title->width());
    EXPECT_LE(title->geometry().right(), stack.width());
}

// On a touch screen a pointer resting over a button means nothing: the back and title buttons look the
// same with the pointer over them, as the bar's other buttons do.
TEST(KRNavigationStackTests, BarButtonsStayFlatUnderThePointer) {
    KRNavigationStack stack;
    stack.push(screenTitled("Files"));
    stack.push(screenTitled("Notes"));
    stack.resize(kPhoneSize);
    stack.show();
    QCoreApplication::processEvents();
    for (const char* name : {"backButton", "titleButton"}) {
        SCOPED_TRACE(name);
        QToolButton* bar = button(stack, name);
        ASSERT_TRUE(bar);
        // A picture taken before the pointer enters is compared with one taken after, pixel for
        // pixel.
        const QImage away = bar->grab().toImage();
        bar->setAttribute(Qt::WA_UnderMouse, true);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(bar, &enter);
        EXPECT_EQ(bar->grab().toImage(), away);
        bar->setAttribute(Qt::WA_UnderMouse, false);
    }
}

} // namespace
} // namespace kr::test
