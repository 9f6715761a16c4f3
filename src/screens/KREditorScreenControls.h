#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <string_view>

class QAction;

namespace kr {

class KREditorScreen;
class KREditorToolbar;
class KRExtraKeysRow;
class KRSettingsStore;
class KRFileMenu;
class KRNavigationStack;
class KRUndoRedoControl;

// What the editor screen shows around the editor: the toolbar, the extra-keys row, the file menu behind the
// navigation bar's action button, and the undo/redo controls, whose segments follow the editor's undo
// state 0.1 s after each selection change. While an on-screen keyboard covers the screen's bottom, the
// editor and the row end at its top and the toolbar waits behind it. The toolbar's requests for the
// screens around the editor are connected here.
class KREditorScreenControls : public QObject {
    Q_OBJECT
public:
    static constexpr int kUndoRefreshDelay = 100; // milliseconds
    // The setting that keeps the extra-keys row while no on-screen keyboard shows (a desktop); absent: on.
    static constexpr std::string_view kShowExtraKeysKey = "ShowExtraKeys";

    explicit KREditorScreenControls(KREditorScreen& screen);
    ~KREditorScreenControls() override;

    KREditorToolbar& toolbar() { return *toolbar_; }
    KRFileMenu& fileMenu() { return *fileMenu_; }
    KRExtraKeysRow& extraKeysRow() { return *extraKeysRow_; }
    QAction* fileMenuAction() const { return fileMenuAction_; }

    // Undo (segment 0) or redo (1) when a file is open and there is a step; the step's name shows over the
    // editor first.
    void undoAction(int segment);
    void refreshUndoButtonState();
    // The editor gives up the keyboard.
    void doneAction();
    // Ends editing and pushes a screen on the editor screen's stack.
    void push(QWidget* screen);

    // The on-screen keyboard's frame in the window's coordinates (empty: none shows). Follows the input
    // method by itself.
    void setKeyboardRectangle(const QRectF& rectangle);
    // Reads the row's setting again (after the settings changed it). Store none: the standard one.
    void setSettingsStore(KRSettingsStore* settings);
    KRSettingsStore& settingsStore() const;
    void refreshExtraKeysRow();
    // Gives the window the colours of the editor's theme (after the theme changed).
    void refreshPalette();

signals:
    // The title of the editor screen was tapped.
    void recentFilesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFileMenu();
    void followStack();
    void refreshIcons();
    std::vector<KRUndoRedoControl*> undoRedoControls() const;

    KREditorScreen& screen_;
    KREditorToolbar* toolbar_;
    KRFileMenu* fileMenu_;
    KRExtraKeysRow* extraKeysRow_;
    KRSettingsStore* settings_ = nullptr;
    int keyboardOverlap_ = 0;
    QAction* fileMenuAction_;
    QTimer undoRefreshTimer_;
    QPointer<KRNavigationStack> stack_;
};

} // namespace kr
