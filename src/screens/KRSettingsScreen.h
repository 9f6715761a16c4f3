#pragma once

#include "screens/KREditorSettings.h"

#include <QStringList>
#include <QWidget>

namespace kr {

class KREditorScreen;
class KRFormView;
class KRSettingsStore;

// The application settings: font, size, theme, line numbers, tabs, wrapping, keyboard, the extra-keys row
// and the getting-started file, on a form. Each change takes effect on the open editor at once (a theme
// also recolours the bars around it); everything is written to the store when the screen closes.
class KRSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumFontSize = 6;
    static constexpr int kMaximumFontSize = 50;

    KRSettingsScreen(KREditorScreen& editorScreen, KRSettingsStore& store, QWidget* parent = nullptr);
    ~KRSettingsScreen() override;

    KRFormView& form() { return *form_; }
    const KREditorSettings& settings() const { return settings_; }
    // The names of the themes in the list's order, and the names shown for the fonts (the face really
    // used named when it stands in for the one asked for).
    const QStringList& themeNames() const { return themeNames_; }
    static QStringList fontTitles();
    // Writes the settings now (also done on closing; once is enough).
    void saveSettings();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void valueChanged(const QString& key, const QVariant& value);

    KREditorScreen& editorScreen_;
    KRSettingsStore& store_;
    KRFormView* form_;
    KREditorSettings settings_;
    QStringList themeNames_;
    bool saved_ = false;
};

} // namespace kr
