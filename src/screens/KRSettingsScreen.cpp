/*
 * Edits the editor's settings through a form and applies each change to the live editor view or
 * its model as it happens. The starting values are read from the settings store and then taken
 * over from the current content view. valueChanged records each change in settings_ and clears
 * saved_. saveSettings writes to the store at most once per run of changes. It is called both on
 * close and on destruction.
 */
#include "screens/KRSettingsScreen.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "editorview/KRQtFontSystem.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KREditorScreen.h"
#include "screens/KREditorScreenControls.h"
#include "screens/KRFormView.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace kr {

namespace {

QString localized(std::string_view key) {
    return QString::fromStdString(KRLocalizedString(key));
}

// The font choices as the user knows them, in the order of the editor's choices.
constexpr std::array<const char*, KREditorSettings::kFontCount> kFontNames{
    "DejaVu Sans Mono", "Courier New", "Luxi Mono", "Monofur", "Inconsolata", "Source Code Pro"};
// Pixel size of the preview font shown for each choice in the font row.
constexpr int kFontPixelSize = 17;

// The family the font system actually resolves for a choice's face name, which may differ from the
// listed name.
QString usedFamily(int choice) {
    return KRQtFontSystem::shared().familyForFaceName(KRCodeEditorContentView::fontFaceName(choice));
}

} // namespace

QStringList KRSettingsScreen::fontTitles() {
    QStringList titles;
    for (int i = 0; i < KREditorSettings::kFontCount; ++i) {
        const QString name = kFontNames[static_cast<size_t>(i)];
        const QString family = usedFamily(i);
        titles.append(family.compare(name, Qt::CaseInsensitive) == 0
                          ? name
                          : QString::fromStdString(KRLocalizedFormat(
                                "settings.fontStandIn", {name.toStdString(), family.toStdString()})));
    }
    return titles;
}

KRSettingsScreen::KRSettingsScreen(KREditorScreen& editorScreen, KRSettingsStore& store, QWidget* parent)
    : QWidget(parent), editorScreen_(editorScreen), store_(store) {
    setObjectName("settingsScreen");
    setWindowTitle(localized("settings.title"));
    // Stored values come first. takeFrom then copies in what the content view currently holds, and
    // those values replace the stored ones.
    settings_ = KREditorSettings::read(store);
    settings_.takeFrom(*editorScreen.editorView().editorContentView());
    for (const std::string& name :
         KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection().themeNames())
        themeNames_.append(QString::fromStdString(name));
    // Case-insensitive sorting fixes the order of the theme row. valueChanged maps the chosen
    // index back through this same list.
    std::sort(themeNames_.begin(), themeNames_.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new KRFormView(this);
    layout->addWidget(form_);
    // The form is built and filled before valueChanged is connected, so the initial setValue calls
    // reach no handler.
    build();
    connect(form_, &KRFormView::valueChanged, this, &KRSettingsScreen::valueChanged);
}

// saveSettings does nothing if closeEvent already saved, so the store is not written twice.
KRSettingsScreen::~KRSettingsScreen() {
    // A stack torn down without closing its screens still keeps the choices.
    saveSettings();
}

void KRSettingsScreen::build() {
    KRFormView& form = *form_;
    QList<QFont> fonts;
    for (int i = 0; i < KREditorSettings::kFontCount; ++i) {
        QFont font(usedFamily(i));
        font.setPixelSize(kFontPixelSize);
        fonts.append(font);
    }
    form.addSection();
    form.addChoiceRow("font", localized("settings.font"), fontTitles(), fonts);
    form.setValue("font", settings_.font);
    form.addStepperRow("fontSize", localized("settings.fontSize"), kMinimumFontSize, kMaximumFontSize, "pt");
    // The stepper takes whole points, so a stored size of 13.6 shows as 14.
    form.setValue("fontSize", static_cast<int>(std::lround(settings_.fontSize)));
    form.addChoiceRow("theme", localized("settings.theme"), themeNames_);
    // indexOf gives −1 when the saved theme is not among the collection's names.
    form.setValue("theme", static_cast<int>(themeNames_.indexOf(QString::fromStdString(settings_.theme))));
    form.addSwitchRow("showLineNumbers", localized("settings.showLineNumbers"));
    form.setValue("showLineNumbers", settings_.showLineNumbers);

    form.addSection(localized("settings.tabs"), localized("settings.tabSectionFooter"));
    form.addSegmentRow("tabWidth", localized("settings.tabs"), {"2", "3", "4", "8"});
    // The four segments stand for widths 2, 3, 4 and 8; the helper converts the width to its
    // segment index.
    form.setValue("tabWidth", KREditorSettings::segmentForTabWidth(settings_.tabWidth));
    form.addSwitchRow("softTabs", localized("settings.softTabs"));
    form.setValue("softTabs", settings_.softTabs);
    form.addSwitchRow("showTabCharacter", localized("settings.showTabCharacter"));
    form.setValue("showTabCharacter", settings_.showTabCharacter);
    form.addSwitchRow("showInvisibles", localized("settings.showInvisibles"));
    form.setValue("showInvisibles", settings_.showInvisibles);

    form.addSection(localized("settings.wordWrap.title"));
    form.addSwitchRow("indentWrappedLines", localized("settings.indentWrappedLines"));
    form.setValue("indentWrappedLines", settings_.indentWrappedLines);
    form.addSwitchRow("autoWordWrap", localized("settings.autoWordWrap"));
    form.setValue("autoWordWrap", settings_.autoWordWrap);
    form.addNumberRow("wordWrap", localized("settings.wordWrap"),
                      KREditorSettings::kMinimumWordWrapLineLength,
                      KREditorSettings::kMaximumWordWrapLineLength);
    form.setValue("wordWrap", settings_.wordWrapLineLength);
    // The fixed length is editable only while automatic wrapping is off.
    form.setRowVisible("wordWrap", !settings_.autoWordWrap);

    form.addSection(localized("settings.keyboard.title"), localized("settings.extraKeys.footer"));
    form.addSwitchRow("readOnly", localized("settings.readOnly"));
    form.setValue("readOnly", settings_.readOnly);
    form.setRowWarning("readOnly", settings_.readOnly);
    form.addSwitchRow("autoCorrection", localized("settings.autoCorrection"));
    form.setValue("autoCorrection", settings_.autoCorrection);
    form.addSwitchRow("autoCapitalization", localized("settings.autoCapitalization"));
    form.setValue("autoCapitalization", settings_.autoCapitalization);
    form.addSwitchRow("codeCompletion", localized("settings.codeCompletion"));
    form.setValue("codeCompletion", settings_.codeCompletion);
    form.addSwitchRow("showExtraKeys", localized("settings.extraKeys"));
    form.setValue("showExtraKeys", settings_.showExtraKeys);

    form.addSection({}, localized("settings.gettingStarted.footer"));
    form.addSwitchRow("gettingStarted", localized("settings.gettingStarted.title"));
    form.setValue("gettingStarted", settings_.createGettingStartedFileOnStartup);
}

// Each key updates its field in settings_ and applies the change at once to the view, the model or
// the editor screen's controls.
void KRSettingsScreen::valueChanged(const QString& key, const QVariant& value) {
    KRCodeEditorContentView& view = *editorScreen_.editorView().editorContentView();
    KRCodeEditorContentModel& model = view.model();
    const bool on = value.toBool();
    if (key == "font") {
        // Clamping keeps the index within the font table, whatever the form sends.
        settings_.font = std::clamp(value.toInt(), 0, KREditorSettings::kFontCount - 1);
        view.setFont(settings_.font, settings_.fontSize);
    } else if (key == "fontSize") {
        // Converted back to the float the view takes, so the saved size is always a whole number
        // after a change.
        settings_.fontSize = static_cast<float>(value.toInt());
        view.setFont(settings_.font, settings_.fontSize);
    } else if (key == "theme") {
        const int index = value.toInt();
        // An invalid index or an unknown theme returns before saved_ is cleared, leaving both the
        // settings and the saved state unchanged.
        if (index < 0 || index >= themeNames_.size()) return;
        const std::string name = themeNames_[index].toStdString();
        std::shared_ptr<KRSyntaxTheme> theme =
            KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection().theme(name);
        if (!theme) return;
        settings_.theme = name;
        view.setTheme(theme);
        // The width is the user's, not the new theme's.
        model.setTabWidth(static_cast<unsigned>(settings_.tabWidth));
        // The editor screen's controls follow the new theme's colours.
        editorScreen_.controls().refreshPalette();
    } else if (key == "showLineNumbers") {
        settings_.showLineNumbers = on;
        view.setShowLineNumbers(on);
    } else if (key == "tabWidth") {
        settings_.tabWidth = KREditorSettings::tabWidthForSegment(value.toInt());
        model.setTabWidth(static_cast<unsigned>(settings_.tabWidth));
    } else if (key == "softTabs") {
        settings_.softTabs = on;
        model.setSoftTabs(on);
    } else if (key == "showTabCharacter") {
        settings_.showTabCharacter = on;
        view.setShowTabCharacter(on);
    } else if (key == "showInvisibles") {
        settings_.showInvisibles = on;
        view.setShowInvisibleCharacters(on);
    } else if (key == "indentWrappedLines") {
        settings_.indentWrappedLines = on;
        view.setIndentWrappedLines(on);
    } else if (key == "autoWordWrap") {
        settings_.autoWordWrap = on;
        view.setAdjustWordWrapLineLengthToFitWidth(on);
        // Hiding the fixed length keeps it in settings_, so switching automatic wrapping off again
        // restores it.
        form_->setRowVisible("wordWrap", !on);
    } else if (key == "wordWrap") {
        // The form takes only lengths within 10 … 1000.
        settings_.wordWrapLineLength = value.toInt();
        view.setWordWrapLineLength(static_cast<uint32_t>(settings_.wordWrapLineLength));
    } else if (key == "readOnly") {
        settings_.readOnly = on;
        // The model takes editability, the opposite of the read-only switch.
        model.setEditable(!on);
        form_->setRowWarning("readOnly", on);
    } else if (key == "autoCorrection") {
        settings_.autoCorrection = on;
        view.setAutoCorrection(on);
    } else if (key == "autoCapitalization") {
        settings_.autoCapitalization = on;
        view.setAutoCapitalization(on);
    } else if (key == "codeCompletion") {
        settings_.codeCompletion = on;
        model.setCodeCompletionEnabled(on);
    } else if (key == "showExtraKeys") {
        settings_.showExtraKeys = on;
        // The row reads its setting from the store, so this one is kept at once.
        (void)store_.setObject(on, KREditorScreenControls::kShowExtraKeysKey);
        // The extra-keys row reads the store, which already holds the new value.
        editorScreen_.controls().refreshExtraKeysRow();
    } else if (key == "gettingStarted") {
        // Recorded only, and applied by nothing here; it takes effect only once written to the
        // store.
        settings_.createGettingStartedFileOnStartup = on;
    }
    // Any handled change needs a new write, even one that sets a value back to what was saved.
    saved_ = false;
}

// saved_ is set before writing, and the write's result is discarded, so each run of changes is
// written at most once.
void KRSettingsScreen::saveSettings() {
    if (saved_) return;
    saved_ = true;
    (void)settings_.write(store_);
}

void KRSettingsScreen::closeEvent(QCloseEvent* event) {
    saveSettings();
    // Settings are saved before the close is accepted, and the destructor's later call then finds
    // them already saved.
    event->accept();
}

} // namespace kr
