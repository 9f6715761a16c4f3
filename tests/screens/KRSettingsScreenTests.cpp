/*
 * Checks the editor's settings: how stored values are read with range checks and defaults, and how
 * the settings screen changes the open editor at once but writes the store only when popped. It
 * also covers the tab width and wrap column controls, the font titles, and pictures of the screen.
 * The fixture points the editor controls at a JSON settings store under the test root, and pushes
 * the settings screen by clicking the toolbar's button. KREditorSettings carries values between
 * them: read loads them from a store, and applyTo and takeFrom move them into and out of an editor
 * content view.
 */
#include "screens/KRSettingsScreen.h"

#include "KREditorScreenFixture.h"
#include "KRScreenPictures.h"
#include "editing/KRCodeEditorGeometry.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KRChromePalette.h"
#include "screens/KREditorScreenControls.h"
#include "screens/KREditorSettings.h"
#include "screens/KREditorToolbar.h"
#include "screens/KRExtraKeysRow.h"
#include "screens/KRFormChoiceList.h"
#include "screens/KRFormView.h"
#include "screens/KRUpDownControl.h"
#include "syntax/KRSyntaxTheme.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QToolButton>

namespace kr::test {
namespace {

class KRSettingsScreenTests : public KREditorScreenFixture {
protected:
    void SetUp() override {
        KREditorScreenFixture::SetUp();
        store = std::make_unique<KRSettingsStore>(root.filePath("settings-test.json").toStdString());
        // The controls get a raw pointer to the store, so the store must outlive the screens,
        // which TearDown's order ensures.
        screen->controls().setSettingsStore(store.get());
    }
    void TearDown() override {
        KREditorScreenFixture::TearDown(); // the screens go before the store they write to
        store.reset();
    }

    // The settings screen as the toolbar's button pushes it.
    KRSettingsScreen* pushSettings() {
        QTest::mouseClick(screen->controls().toolbar().settingsButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        auto* settings = qobject_cast<KRSettingsScreen*>(stack->topScreen());
        EXPECT_TRUE(settings) << "the settings button pushes the settings";
        return settings;
    }

    // Selecting a choice row is expected to push a choice list. After choosing, the pop returns to
    // the settings form.
    void choose(KRFormView& form, const QString& key, int index) {
        form.selectRow(key);
        ASSERT_TRUE(form.choiceList());
        form.choiceList()->choose(index);
        stack->pop();
    }

    std::unique_ptr<KRSettingsStore> store;
};

TEST_F(KRSettingsScreenTests, StoredValuesOutOfRangeReadAsTheirDefaults) {
    struct Case {
        std::string_view key;
        KRValue stored;
        const char* expected; // the value read, as text
    };
    // The cases mark each range's edges. Font size 4 and 100 are kept but 3.9, 200 and text fall
    // back to 14. Tab width 5 is kept but 0, −3 and 100000 give 2. Wrap length 10 is kept but 9
    // and 5000 give 100. Font 5 is kept but 6 and −1 give 0. An unknown or empty theme gives the
    // default.
    const Case cases[] = {
        {KREditorSettings::kFontSizeKey, 200.0, "14"},
        {KREditorSettings::kFontSizeKey, 3.9, "14"},
        {KREditorSettings::kFontSizeKey, 4.0, "4"},
        {KREditorSettings::kFontSizeKey, 100.0, "100"},
        {KREditorSettings::kFontSizeKey, "big", "14"},
        {KREditorSettings::kTabWidthKey, int64_t(0), "2"},
        {KREditorSettings::kTabWidthKey, int64_t(-3), "2"},
        {KREditorSettings::kTabWidthKey, int64_t(5), "5"},
        {KREditorSettings::kTabWidthKey, int64_t(100000), "2"},
        {KREditorSettings::kWordWrapLineLengthKey, int64_t(5), "100"},
        {KREditorSettings::kWordWrapLineLengthKey, int64_t(9), "100"},
        {KREditorSettings::kWordWrapLineLengthKey, int64_t(10), "10"},
        {KREditorSettings::kWordWrapLineLengthKey, int64_t(5000), "100"},
        {KREditorSettings::kFontKey, int64_t(6), "0"},
        {KREditorSettings::kFontKey, int64_t(-1), "0"},
        {KREditorSettings::kFontKey, int64_t(5), "5"},
        {KREditorSettings::kThemeKey, "No Such Theme", "Vintage"},
        {KREditorSettings::kThemeKey, "", "Vintage"},
        {KREditorSettings::kThemeKey, "One Dark Pro", "One Dark Pro"},
    };
    for (const Case& c : cases) {
        // Every case reuses case.json, and the key is removed at the end of each round, so no
        // earlier case's key is read by a later one.
        KRSettingsStore fresh(root.filePath(QString("case.json")).toStdString());
        ASSERT_TRUE(fresh.setObject(c.stored, c.key));
        const KREditorSettings settings = KREditorSettings::read(fresh);
        std::string value;
        // QString::number prints 4.0 as "4" and 14.0 as "14", matching the expected text.
        if (c.key == KREditorSettings::kFontSizeKey) value = QString::number(settings.fontSize).toStdString();
        if (c.key == KREditorSettings::kTabWidthKey) value = std::to_string(settings.tabWidth);
        if (c.key == KREditorSettings::kWordWrapLineLengthKey)
            value = std::to_string(settings.wordWrapLineLength);
        if (c.key == KREditorSettings::kFontKey) value = std::to_string(settings.font);
        if (c.key == KREditorSettings::kThemeKey) value = settings.theme;
        EXPECT_EQ(value, c.expected) << c.key;
        ASSERT_TRUE(fresh.removeObject(c.key));
    }
    // Nothing stored: the defaults.
    const KREditorSettings empty = KREditorSettings::read(*store);
    EXPECT_EQ(empty.fontSize, 14);
    EXPECT_EQ(empty.tabWidth, 2);
    EXPECT_EQ(empty.wordWrapLineLength, 100);
    EXPECT_FALSE(empty.softTabs);
    EXPECT_TRUE(empty.showTabCharacter);
    EXPECT_FALSE(empty.showLineNumbers);
    EXPECT_TRUE(empty.codeCompletion);
    EXPECT_TRUE(empty.autoWordWrap);
    EXPECT_TRUE(empty.indentWrappedLines);
    EXPECT_FALSE(empty.readOnly);
    EXPECT_FALSE(empty.autoCorrection);
    EXPECT_FALSE(empty.autoCapitalization);
    EXPECT_TRUE(empty.createGettingStartedFileOnStartup);
    EXPECT_TRUE(empty.showExtraKeys);
}

TEST_F(KRSettingsScreenTests, ChangesTakeEffectAtOnceAndAreWrittenOnClose) {
    open("settings-once.txt", "\tone two three four five six seven eight nine ten eleven twelve\n");
    // Line numbers are turned off first, so selecting their row turns them on.
    content()->setShowLineNumbers(false);
    KRSettingsScreen* settings = pushSettings();
    ASSERT_TRUE(settings);
    KRFormView& form = settings->form();

    form.selectRow("showLineNumbers");
    EXPECT_TRUE(model().geometry().showLineNumbers());
    auto* stepper = static_cast<KRUpDownControl*>(form.control("fontSize"));
    // The stepper allows 6 to 50, narrower than the 4 to 100 that read accepts from a stored file.
    EXPECT_EQ(stepper->minimumAllowedValue(), 6);
    EXPECT_EQ(stepper->maximumAllowedValue(), 50);
    // Clicks near the top centre of the stepper, 10 pixels down, which steps the size up from 12
    // to 13.
    QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(stepper->width() / 2, 10));
    EXPECT_EQ(content()->fontSize(), 13) << "12 and one step up";
    choose(form, "font", 4);
    EXPECT_EQ(content()->fontChoice(), 4);
    // The chosen index is looked up by name in the screen's own theme list, so the order of that
    // list does not matter.
    choose(form, "theme", static_cast<int>(settings->themeNames().indexOf("One Dark Pro")));
    EXPECT_EQ(model().theme()->name(), "One Dark Pro");
    EXPECT_TRUE(KRChromePalette::isDark(stack->palette())) << "the bars follow the theme";
    // The fourth segment, at index 3, sets a tab width of 8.
    QTest::mouseClick(form.control("tabWidth")->findChildren<QAbstractButton*>().at(3), Qt::LeftButton);
    EXPECT_EQ(model().tabWidth(), 8u);
    form.selectRow("softTabs");
    EXPECT_TRUE(model().softTabs());
    form.selectRow("readOnly");
    EXPECT_FALSE(model().isEditable());
    EXPECT_TRUE(form.rowWarning("readOnly"));
    form.selectRow("codeCompletion");
    EXPECT_FALSE(model().codeCompletionEnabled());
    form.selectRow("showInvisibles");
    EXPECT_TRUE(content()->showInvisibleCharacters());
    form.selectRow("autoCapitalization");
    EXPECT_TRUE(content()->autoCapitalization());
    form.selectRow("showExtraKeys");
    EXPECT_FALSE(screen->controls().extraKeysRow().isVisible()) << "hidden at once without a keyboard";
    form.selectRow("gettingStarted");

    EXPECT_FALSE(store->objectForKey(KREditorSettings::kShowLineNumbersKey))
        << "nothing written before closing";
    EXPECT_FALSE(store->objectForKey(KREditorSettings::kThemeKey));
    ASSERT_TRUE(stack->pop());

    // Written to the file: a store reading it anew finds every change.
    const KREditorSettings written = KREditorSettings::read(KRSettingsStore(store->file()));
    EXPECT_TRUE(written.showLineNumbers);
    EXPECT_EQ(written.fontSize, 13);
    EXPECT_EQ(written.font, 4);
    EXPECT_EQ(written.theme, "One Dark Pro");
    EXPECT_EQ(written.tabWidth, 8);
    EXPECT_TRUE(written.softTabs);
    EXPECT_TRUE(written.readOnly);
    EXPECT_FALSE(written.codeCompletion);
    EXPECT_TRUE(written.showInvisibles);
    EXPECT_TRUE(written.autoCapitalization);
    EXPECT_FALSE(written.showExtraKeys);
    EXPECT_FALSE(written.createGettingStartedFileOnStartup);

    // And a new editor takes them up as they were left.
    makeScreen(QSize(390, 760), false);
    written.applyTo(*content());
    KREditorSettings again;
    again.takeFrom(*content());
    EXPECT_EQ(again.theme, "One Dark Pro");
    EXPECT_EQ(again.fontSize, 13);
    EXPECT_EQ(again.font, 4);
    EXPECT_EQ(again.tabWidth, 8) << "the theme's own width does not win";
    EXPECT_TRUE(again.showLineNumbers);
    EXPECT_TRUE(again.readOnly);
}

TEST_F(KRSettingsScreenTests, TabWidthSegmentsAndTheWrapColumn) {
    open("settings-wrap.txt", "text\n");
    // A width of 5 is set on the model directly, since it is not one of the segments.
    model().setTabWidth(5);
    KRSettingsScreen* settings = pushSettings();
    ASSERT_TRUE(settings);
    KRFormView& form = settings->form();
    // The form shows segment index 2, the "4" segment; only the display changes, and the model
    // keeps 5.
    EXPECT_EQ(form.value("tabWidth"), QVariant(2)) << "a width of 5 shows the \"4\" segment";
    EXPECT_EQ(model().tabWidth(), 5u) << "showing it changes nothing";

    EXPECT_FALSE(form.isRowVisible("wordWrap")) << "hidden while wrapping follows the width";
    // Turning automatic wrapping off stops the wrap length from following the width and reveals
    // the column field.
    form.selectRow("autoWordWrap");
    EXPECT_FALSE(model().geometry().adjustWordWrapLineLengthToFitWidth());
    ASSERT_TRUE(form.isRowVisible("wordWrap"));
    auto* field = static_cast<QLineEdit*>(form.control("wordWrap"));
    EXPECT_EQ(field->text(), "100");
    field->setFocus();
    field->selectAll();
    // Typing over the selected text gives 9, under the lowest allowed length of 10, so the wrap
    // length stays 100. The next "0" makes 90.
    QTest::keyClicks(field, "9");
    EXPECT_EQ(model().geometry().wordWrapLineLength(), 100u) << "9 is ignored";
    QTest::keyClicks(field, "0");
    EXPECT_EQ(model().geometry().wordWrapLineLength(), 90u);
    // Toggling twice hides the field and shows it again, and it keeps the 90 typed before.
    form.selectRow("autoWordWrap");
    EXPECT_FALSE(form.isRowVisible("wordWrap"));
    form.selectRow("autoWordWrap");
    EXPECT_EQ(static_cast<QLineEdit*>(form.control("wordWrap"))->text(), "90") << "back with its last value";
}

TEST_F(KRSettingsScreenTests, FontChoicesNameTheFaceReallyUsed) {
    const QStringList titles = KRSettingsScreen::fontTitles();
    // Six titles, matching font choices 0 to 5, the range read accepts.
    ASSERT_EQ(titles.size(), 6);
    EXPECT_EQ(titles[0], "DejaVu Sans Mono");
    EXPECT_EQ(titles[1], "Courier New (as Liberation Mono)");
    EXPECT_EQ(titles[2], "Luxi Mono (as Go Mono)");
    EXPECT_EQ(titles[3], "Monofur");
    EXPECT_EQ(titles[4], "Inconsolata");
    EXPECT_EQ(titles[5], "Source Code Pro (as Noto Sans Mono)");
}

TEST_F(KRSettingsScreenTests, Pictures) {
    struct Shot {
        const char* name;
        QSize size;
        bool tablet;
        const char* theme;
    };
    const Shot shots[] = {
        {"settings-phone", kPhoneSize, false, "Vintage"},
        {"settings-phone-dark", kPhoneSize, false, "One Dark Pro"},
        {"settings-tablet", kTabletSize, true, "Vintage"},
    };
    // makeScreen rebuilds the controls each round, so the store must be attached again before the
    // settings are pushed.
    for (const Shot& shot : shots) {
        makeScreen(shot.size, shot.tablet, shot.theme);
        screen->controls().setSettingsStore(store.get());
        open("settings-picture.txt", "text\n");
        KRSettingsScreen* settings = pushSettings();
        ASSERT_TRUE(settings);
        settings->form().selectRow("autoWordWrap"); // the column field shows
        saveScreenPicture(*stack, shot.name);
        if (std::string_view(shot.name) == "settings-phone") {
            settings->form().selectRow("font");
            saveScreenPicture(*stack, "settings-phone-fonts");
            stack->pop();
        }
        stack->pop();
    }
}

} // namespace
} // namespace kr::test
