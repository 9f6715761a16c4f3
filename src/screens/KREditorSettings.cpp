/*
 * Moves the editor's settings between a settings store, a KREditorSettings value and the content
 * view. read checks each stored value and keeps the value's default when one is absent or out of
 * range; write stores every field and reports whether all the writes succeeded. takeFrom copies
 * the view's and model's current state into the value, and applyTo pushes the value back onto
 * them, starting with the theme. Two helpers map the tab-width control's four segments to widths
 * and back.
 */
#include "screens/KREditorSettings.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editing/KRCodeEditorGeometry.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KREditorScreen.h"
#include "screens/KREditorScreenControls.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include <array>

namespace kr {

namespace {

// Segment index to tab width; segment 2 (width 4) is the fallback in both directions.
constexpr std::array<int, 4> kTabWidths{2, 3, 4, 8};

} // namespace

KREditorSettings KREditorSettings::read(const KRSettingsStore& store) {
    // Starts from the defaults, so each field below that fails its check keeps its default.
    KREditorSettings settings;
    // An absent key gives the default passed here; the stored booleans need no other check.
    const auto flag = [&store](std::string_view key, bool absent) {
        return store.boolForKey(key).value_or(absent);
    };
    const std::string theme = store.stringForKey(kThemeKey).value_or("");
    // The theme is kept only when it is non-empty and the shared collection knows it.
    if (!theme.empty() && KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection().hasTheme(theme))
        settings.theme = theme;
    // Written so that a value that is no number (NaN) also takes the default.
    const double size = store.doubleForKey(kFontSizeKey).value_or(0);
    if (size >= kMinimumFontSize && size <= kMaximumFontSize) settings.fontSize = static_cast<float>(size);
    const int64_t font = store.integerForKey(kFontKey).value_or(0);
    // The font is an index, kept only from 0 up to kFontCount - 1; an absent key reads 0.
    if (font >= 0 && font < kFontCount) settings.font = static_cast<int>(font);
    const int64_t tabWidth = store.integerForKey(kTabWidthKey).value_or(0);
    // An absent key reads 0, which is below the minimum of 1, so the default width stays.
    if (tabWidth >= 1 && tabWidth <= kMaximumTabWidth) settings.tabWidth = static_cast<int>(tabWidth);
    settings.softTabs = flag(kSoftTabsKey, false);
    settings.showTabCharacter = flag(kShowTabCharacterKey, true);
    settings.showInvisibles = flag(kShowInvisiblesKey, false);
    settings.showLineNumbers = flag(kShowLineNumbersKey, false);
    settings.codeCompletion = flag(kCodeCompletionKey, true);
    settings.autoWordWrap = flag(kAutoWordWrapKey, true);
    settings.indentWrappedLines = flag(kIndentWrappedLinesKey, true);
    const int64_t length = store.integerForKey(kWordWrapLineLengthKey).value_or(0);
    // Out-of-range lengths, an absent one included, keep the default.
    if (length >= kMinimumWordWrapLineLength && length <= kMaximumWordWrapLineLength)
        settings.wordWrapLineLength = static_cast<int>(length);
    settings.readOnly = flag(kReadOnlyKey, false);
    settings.autoCorrection = flag(kAutoCorrectionKey, false);
    settings.autoCapitalization = flag(kAutoCapitalizationKey, false);
    settings.textExpanderEnabled = flag(kTextExpanderEnabledKey, true);
    settings.createGettingStartedFileOnStartup = flag(kCreateGettingStartedFileKey, true);
    // The same key and default (on) that the controls read to decide whether to show the row.
    settings.showExtraKeys = flag(KREditorScreenControls::kShowExtraKeysKey, true);
    return settings;
}

bool KREditorSettings::write(KRSettingsStore& store) const {
    bool written = true;
    // The store call comes before && written, so after one write fails the rest are still
    // attempted, and written stays false.
    const auto put = [&](std::string_view key, KRValue value) {
        written = store.setObject(value, key) && written;
    };
    put(kThemeKey, theme);
    put(kFontSizeKey, static_cast<double>(fontSize));
    put(kFontKey, static_cast<int64_t>(font));
    put(kTabWidthKey, static_cast<int64_t>(tabWidth));
    put(kSoftTabsKey, softTabs);
    put(kShowTabCharacterKey, showTabCharacter);
    put(kShowInvisiblesKey, showInvisibles);
    put(kShowLineNumbersKey, showLineNumbers);
    put(kCodeCompletionKey, codeCompletion);
    put(kAutoWordWrapKey, autoWordWrap);
    put(kIndentWrappedLinesKey, indentWrappedLines);
    put(kWordWrapLineLengthKey, static_cast<int64_t>(wordWrapLineLength));
    put(kReadOnlyKey, readOnly);
    put(kAutoCorrectionKey, autoCorrection);
    put(kAutoCapitalizationKey, autoCapitalization);
    put(kTextExpanderEnabledKey, textExpanderEnabled);
    put(kCreateGettingStartedFileKey, createGettingStartedFileOnStartup);
    put(KREditorScreenControls::kShowExtraKeysKey, showExtraKeys);
    return written;
}

void KREditorSettings::takeFrom(KRCodeEditorContentView& view) {
    KRCodeEditorContentModel& model = view.model();
    // With no theme on the model, the stored name is kept.
    if (model.theme()) theme = model.theme()->name();
    // A font choice outside 0 to kFontCount - 1 is not copied, so the previous font stays.
    if (view.fontChoice() >= 0 && view.fontChoice() < kFontCount) font = view.fontChoice();
    fontSize = view.fontSize();
    tabWidth = static_cast<int>(model.tabWidth());
    softTabs = model.softTabs();
    showTabCharacter = view.showTabCharacter();
    showInvisibles = view.showInvisibleCharacters();
    const KRCodeEditorGeometry& geometry = model.geometry();
    showLineNumbers = geometry.showLineNumbers();
    codeCompletion = model.codeCompletionEnabled();
    autoWordWrap = geometry.adjustWordWrapLineLengthToFitWidth();
    indentWrappedLines = geometry.indentWrappedLines();
    wordWrapLineLength = static_cast<int>(geometry.wordWrapLineLength());
    // The view's editable flag is stored inverted as readOnly.
    readOnly = !model.isEditable();
    autoCorrection = view.autoCorrection();
    // textExpanderEnabled, createGettingStartedFileOnStartup and showExtraKeys are not taken from
    // the view, so they keep their current values.
    autoCapitalization = view.autoCapitalization();
}

void KREditorSettings::applyTo(KRCodeEditorContentView& view) const {
    KRCodeEditorContentModel& model = view.model();
    // The theme first: it carries the font and the tab width that follow.
    view.setTheme(
        KREditorScreen::themeNamed(KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection(), theme));
    view.setFont(font, fontSize);
    model.setTabWidth(static_cast<unsigned>(tabWidth));
    model.setSoftTabs(softTabs);
    view.setShowTabCharacter(showTabCharacter);
    view.setShowInvisibleCharacters(showInvisibles);
    view.setShowLineNumbers(showLineNumbers);
    model.setCodeCompletionEnabled(codeCompletion);
    view.setWordWrapLineLength(static_cast<uint32_t>(wordWrapLineLength));
    view.setIndentWrappedLines(indentWrappedLines);
    view.setAdjustWordWrapLineLengthToFitWidth(autoWordWrap);
    model.setEditable(!readOnly);
    view.setAutoCorrection(autoCorrection);
    view.setAutoCapitalization(autoCapitalization);
    model.setTextExpanderEnabled(textExpanderEnabled);
}

// The inverse of tabWidthForSegment: 2 gives 0, 3 gives 1 and 8 gives 3, while any other width, 4
// or a custom one such as 6, gives segment 2, shown as 4.
int KREditorSettings::segmentForTabWidth(int width) {
    switch (width) {
    case 8:
        return 3;
    case 3:
        return 1;
    case 2:
        return 0;
    default:
        return 2;
    }
}

// An out-of-range segment such as -1 or 4 gives width 4; segment 3 gives 8.
int KREditorSettings::tabWidthForSegment(int segment) {
    return segment >= 0 && segment < static_cast<int>(kTabWidths.size())
               ? kTabWidths[static_cast<size_t>(segment)]
               : kTabWidths[2];
}

} // namespace kr
