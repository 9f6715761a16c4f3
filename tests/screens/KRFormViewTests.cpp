/*
 * Checks the form view against one form built in the fixture, where each row is bound to a value
 * key that is set before the row is added. The tests drive each row's control with mouse and keys,
 * then read back value(), the valueChanged and rowSelected signals and the control's own state. A
 * choice row pushes a KRFormChoiceList onto the surrounding navigation stack, so the form must sit
 * in a shown stack. The last test builds a choice list on its own to check its filter.
 */
#include "screens/KRFormView.h"

#include "screens/KRFormChoiceList.h"
#include "screens/KRFormSwitch.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRUpDownControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kr::test {
namespace {

// A form with one row of each kind, shown in a navigation stack at phone size.
class KRFormViewTests : public ::testing::Test {
protected:
    // Values are set before their rows exist, so each control starts out showing its key's value:
    // the stepper shows 14 and the number field 80. Making the stack the active window and
    // processing events lets layout and focus settle before the tests click or type.
    void SetUp() override {
        stack = std::make_unique<KRNavigationStack>();
        form = new KRFormView;
        form->setValue("wrap", true);
        form->setValue("colour", 1);
        form->setValue("size", 14);
        form->setValue("tabs", 2);
        form->setValue("column", 80);
        form->setValue("name", QString("notes.txt"));
        form->addSection("First", "A footer that says what the rows do.");
        form->addSwitchRow("wrap", "Wrap");
        form->addChoiceRow("colour", "Colour", {"Red", "Green", "Blue"});
        form->addStepperRow("size", "Size", 6, 50, "pt");
        form->addSection("Second");
        // A segment row stores the index of a label, not its text, so tabs = 2 checks the third
        // segment, the one labelled "4".
        form->addSegmentRow("tabs", "Tabs", {"2", "3", "4", "8"});
        form->addNumberRow("column", "Column", 10, 1000);
        form->addLabelRow("name", "Name");
        // The third argument makes this label row report taps; the "name" row above lacks it, and
        // the taps test expects a signal only for "open".
        form->addLabelRow("open", "Open", true);
        stack->push(form);
        stack->resize(390, 760);
        stack->show();
        QApplication::setActiveWindow(stack.get());
        QCoreApplication::processEvents();
    }

    std::unique_ptr<KRNavigationStack> stack;
    // The stack holds the form once it is pushed, and the stack's unique_ptr deletes it at the end
    // of each test.
    KRFormView* form = nullptr;
};

TEST_F(KRFormViewTests, UserChangesUpdateTheBoundValuesAndAreReportedOnce) {
    QSignalSpy changes(form, &KRFormView::valueChanged);
    form->setValue("wrap", false);
    EXPECT_EQ(changes.count(), 0) << "the program's own changes are not reported";
    EXPECT_FALSE(static_cast<KRFormSwitch*>(form->control("wrap"))->isChecked());

    // A click anywhere on a switch row flips the switch, just as a click on the switch itself does
    // in the next step.
    QTest::mouseClick(form->row("wrap"), Qt::LeftButton); // anywhere on the row
    EXPECT_EQ(form->value("wrap"), QVariant(true));
    QTest::mouseClick(form->control("wrap"), Qt::LeftButton);
    EXPECT_EQ(form->value("wrap"), QVariant(false));

    auto* stepper = static_cast<KRUpDownControl*>(form->control("size"));
    EXPECT_EQ(stepper->value(), 14);
    // A click at y = 10, half way across the stepper, is expected to step 14 up to 15 within the 6
    // to 50 range.
    QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(stepper->width() / 2, 10));
    EXPECT_EQ(form->value("size"), QVariant(15));

    const auto buttons = form->control("tabs")->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_TRUE(buttons[2]->isChecked());
    // The fourth segment is labelled "8", but its index 3 is what the form stores and reports.
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    EXPECT_EQ(form->value("tabs"), QVariant(3));

    // Four reports: two from the switch clicks, one from the stepper and one from the segment. The
    // setValue call at the start added none.
    ASSERT_EQ(changes.count(), 4);
    const QStringList keys{changes[0][0].toString(), changes[1][0].toString(), changes[2][0].toString(),
                           changes[3][0].toString()};
    EXPECT_EQ(keys, (QStringList{"wrap", "wrap", "size", "tabs"}));
    EXPECT_EQ(changes[3][1], QVariant(3));
}

TEST_F(KRFormViewTests, ANumberFieldTakesOnlyNumbersInItsRange) {
    auto* field = static_cast<QLineEdit*>(form->control("column"));
    EXPECT_EQ(field->text(), "80");
    QSignalSpy changes(form, &KRFormView::valueChanged);
    field->setFocus();
    field->selectAll();
    // With the text selected, "9" replaces "80". Because 9 is below the minimum of 10, the stored
    // value stays 80 while the field shows 9. The next "0" makes 90, which is in range, so it is
    // taken and reported once.
    QTest::keyClicks(field, "9");
    EXPECT_EQ(form->value("column"), QVariant(80)) << "below the minimum: not taken";
    QTest::keyClicks(field, "0");
    EXPECT_EQ(form->value("column"), QVariant(90));
    EXPECT_EQ(changes.count(), 1);
    field->selectAll();
    // "5" is below the range, so Return puts the stored 90 back in the field.
    QTest::keyClicks(field, "5");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "90") << "a number out of range gives way to the value when done";
}

TEST_F(KRFormViewTests, AChoiceRowPushesItsListWhoseChoiceTheReceiverMayRefuse) {
    QTest::mouseClick(form->row("colour"), Qt::LeftButton);
    KRFormChoiceList* list = form->choiceList();
    ASSERT_TRUE(list);
    EXPECT_EQ(stack->topScreen(), list);
    EXPECT_EQ(list->windowTitle(), "Colour");
    // Index 1 comes from setValue("colour", 1) in the fixture.
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_FALSE(list->filterField()) << "three items need no filter";

    list->choose(2);
    EXPECT_EQ(form->value("colour"), QVariant(2));
    EXPECT_EQ(list->currentIndex(), 2);

    // A receiver that refuses puts the old value back: the check mark stays.
    QObject::connect(form, &KRFormView::valueChanged, form, [this](const QString& key, const QVariant&) {
        // This handler runs inside choose() and sets the value back to 2, so the list's check mark
        // follows the form's value rather than the row that was tapped.
        if (key == "colour") form->setValue("colour", 2);
    });
    list->choose(0);
    EXPECT_EQ(form->value("colour"), QVariant(2));
    EXPECT_EQ(list->currentIndex(), 2);
}

TEST_F(KRFormViewTests, RowsAreTouchSizedAndLabelRowsReportTapsOnlyWhenSelectable) {
    for (const char* key : {"wrap", "colour", "tabs", "column", "name", "open"})
        EXPECT_GE(form->row(key)->height(), KRFormView::kRowHeight) << key;
    // A stepper row may be taller than kRowHeight; it only has to be at least as high as its
    // control.
    EXPECT_GE(form->row("size")->height(), form->control("size")->height());
    for (QAbstractButton* segment : form->control("tabs")->findChildren<QAbstractButton*>())
        EXPECT_GE(std::min(segment->width(), segment->height()), KRNavigationStack::kMinimumTouchSize);

    QSignalSpy selected(form, &KRFormView::rowSelected);
    QTest::mouseClick(form->row("name"), Qt::LeftButton);
    QTest::mouseClick(form->row("open"), Qt::LeftButton);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), "open");

    form->setRowVisible("column", false);
    EXPECT_FALSE(form->isRowVisible("column"));
    form->setRowVisible("column", true);
    EXPECT_TRUE(form->isRowVisible("column"));
}

TEST(KRFormChoiceListTests, ALongListFiltersIgnoringCase) {
    QStringList items;
    for (int i = 0; i < 30; ++i)
        items.append(QString("Item %1").arg(i));
    items.append("Python");
    // Thirty-one items, enough for the list to offer a filter field, unlike the three colours.
    KRFormChoiceList list("Many", items, 30);
    ASSERT_TRUE(list.filterField());
    QTest::keyClicks(list.filterField(), "pyth");
    // "pyth" matches "Python" whatever the case. visibleIndexes gives positions in the full list,
    // so the match is reported as index 30.
    EXPECT_EQ(list.visibleIndexes(), QList<int>{30});
    list.filterField()->clear();
    EXPECT_EQ(list.visibleIndexes().size(), 31);
    // The current choice is still 30 after filtering and clearing the filter.
    EXPECT_EQ(list.currentIndex(), 30);
}

} // namespace
} // namespace kr::test
