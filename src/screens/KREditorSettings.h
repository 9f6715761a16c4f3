#pragma once

#include "syntax/KRDefaultThemeName.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kr {

class KRCodeEditorContentView;
class KRSettingsStore;

// The editor's settings as the settings store keeps them: read with the store's defaults and limits
// (a value out of range reads as its default), applied to the editor, taken back from it, written whole.
struct KREditorSettings {
    static constexpr std::string_view kThemeKey = "Theme";
    static constexpr std::string_view kFontSizeKey = "FontSize";
    static constexpr std::string_view kFontKey = "Font";
    static constexpr std::string_view kTabWidthKey = "TabWidth";
    static constexpr std::string_view kSoftTabsKey = "SoftTabs";
    static constexpr std::string_view kShowTabCharacterKey = "ShowTabCharacter";
    static constexpr std::string_view kShowInvisiblesKey = "ShowInvisibles";
    static constexpr std::string_view kShowLineNumbersKey = "ShowLineNumbers";
    static constexpr std::string_view kCodeCompletionKey = "CodeCompletion";
    static constexpr std::string_view kAutoWordWrapKey = "AutoWordWrap";
    static constexpr std::string_view kIndentWrappedLinesKey = "IndentWrappedLines";
    static constexpr std::string_view kWordWrapLineLengthKey = "WordWrapLineLength";
    static constexpr std::string_view kReadOnlyKey = "ReadOnly";
    static constexpr std::string_view kAutoCorrectionKey = "AutoCorrection";
    static constexpr std::string_view kAutoCapitalizationKey = "AutoCapitalization";
    static constexpr std::string_view kTextExpanderEnabledKey = "TextExpanderEnabled";
    static constexpr std::string_view kCreateGettingStartedFileKey = "CreateGettingStartedFileOnStartup";

    static constexpr std::string_view kDefaultTheme = kDefaultThemeName;
    static constexpr float kDefaultFontSize = 14;
    static constexpr float kMinimumFontSize = 4; // a stored size outside 4 … 100 reads as the default
    static constexpr float kMaximumFontSize = 100;
    static constexpr int kFontCount = 6;
    static constexpr int kDefaultTabWidth = 2;
    // Wider tabs would make lines of a few tabs wider than any screen; such a value reads as the default.
    static constexpr int kMaximumTabWidth = 32;
    static constexpr int kDefaultWordWrapLineLength = 100;
    static constexpr int kMinimumWordWrapLineLength = 10;
    static constexpr int kMaximumWordWrapLineLength = 1000;

    std::string theme{kDefaultTheme};
    float fontSize = kDefaultFontSize;
    int font = 0;
    int tabWidth = kDefaultTabWidth;
    bool softTabs = false;
    bool showTabCharacter = true;
    bool showInvisibles = false;
    bool showLineNumbers = false;
    bool codeCompletion = true;
    bool autoWordWrap = true;
    bool indentWrappedLines = true;
    int wordWrapLineLength = kDefaultWordWrapLineLength;
    bool readOnly = false;
    bool autoCorrection = false;
    bool autoCapitalization = false;
    bool textExpanderEnabled = true;
    bool createGettingStartedFileOnStartup = true;
    bool showExtraKeys = true;

    static KREditorSettings read(const KRSettingsStore& store);
    // Every key; false when the store could not write its file (the values hold for this run).
    bool write(KRSettingsStore& store) const;

    // The editor's own state over these values (what the editor holds wins over what was stored).
    void takeFrom(KRCodeEditorContentView& view);
    // Gives the editor view everything it holds: theme (an unknown one: the default), font, tabs, wrapping,
    // keyboard. The rest (extra keys, getting started) belongs to the store's readers.
    void applyTo(KRCodeEditorContentView& view) const;

    // The tab-width segment shown for a width (8 → 3, 3 → 1, 2 → 0, any other → 2) and back.
    static int segmentForTabWidth(int width);
    static int tabWidthForSegment(int segment);
};

} // namespace kr
