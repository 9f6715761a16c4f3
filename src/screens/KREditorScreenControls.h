#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QAction;

namespace kr {

class KREditorScreen;
class KREditorToolbar;
class KRFileMenu;
class KRNavigationStack;
class KRUndoRedoControl;

// What the editor screen shows around the editor: the toolbar, the file menu behind the navigation bar's
// action button, and the undo/redo controls, whose segments follow the editor's undo state 0.1 s after
// each selection change. The toolbar's requests for the screens around the editor are connected here.
class KREditorScreenControls : public QObject {
    Q_OBJECT
public:
    static constexpr int kUndoRefreshDelay = 100; // milliseconds

    explicit KREditorScreenControls(KREditorScreen& screen);
    ~KREditorScreenControls() override;

    KREditorToolbar& toolbar() { return *toolbar_; }
    KRFileMenu& fileMenu() { return *fileMenu_; }
    QAction* fileMenuAction() const { return fileMenuAction_; }

    // Undo (segment 0) or redo (1) when a file is open and there is a step; the step's name shows over the
    // editor first.
    void undoAction(int segment);
    void refreshUndoButtonState();
    // The editor gives up the keyboard.
    void doneAction();
    // Ends editing and pushes a screen on the editor screen's stack.
    void push(QWidget* screen);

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
    QAction* fileMenuAction_;
    QTimer undoRefreshTimer_;
    QPointer<KRNavigationStack> stack_;
};

} // namespace kr
