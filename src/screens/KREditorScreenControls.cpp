/*
 * Builds the controls around the editor screen and wires them to it. The constructor creates the
 * toolbar and the extra-keys row and hands both to the screen, creates the file menu and its
 * action, and connects each toolbar request to a push of a surrounding screen onto whatever
 * navigation stack holds the editor screen. The undo/redo segments are refreshed after a file
 * loads, after each undo step, after search replacements, and when a single-shot timer fires,
 * which each selection change restarts. The input method's keyboard frame drives the layout's
 * bottom margin and which of the toolbar and the row show. An event filter on the screen finds the
 * stack again when the screen is reparented, applies the theme's palette on show and recolours the
 * icon when the palette changes.
 */
#include "screens/KREditorScreenControls.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KRChromePalette.h"
#include "screens/KRDocumentSettingsScreen.h"
#include "screens/KREditorScreen.h"
#include "screens/KREditorToolbar.h"
#include "screens/KRExtraKeysRow.h"
#include "screens/KRFileMenu.h"
#include "screens/KRIcons.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRPreviewScreen.h"
#include "screens/KRRecentFilesScreen.h"
#include "screens/KRSearchScreen.h"
#include "screens/KRSettingsScreen.h"
#include "screens/KRSymbolListScreen.h"
#include "screens/KRUndoRedoControl.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLayout>

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// Looks a key up in the localized strings and converts it to a QString for Qt widgets.
QString localized(std::string_view key) {
    return QString::fromStdString(KRLocalizedString(key));
}

} // namespace

// The QObject parent is the screen, so these controls are destroyed with it; the toolbar and the
// row are handed to the screen, which owns them from then on.
KREditorScreenControls::KREditorScreenControls(KREditorScreen& screen) : QObject(&screen), screen_(screen) {
    KRCodeEditorContentView* content = screen.editorView().editorContentView();
    toolbar_ = new KREditorToolbar;
    screen.setToolbar(toolbar_);
    extraKeysRow_ = new KRExtraKeysRow(*content, content->isTablet());
    screen.setAccessoryWidget(extraKeysRow_);
    fileMenu_ = new KRFileMenu(screen);
    fileMenuAction_ = new QAction(localized("main.fileActions"), &screen);
    fileMenuAction_->setObjectName("fileMenuAction");
    // Stays disabled until the screen's fileLoaded signal, handled below, enables it.
    fileMenuAction_->setEnabled(false);
    // Adding the action to the screen lets widgets become associated with it; showFileMenu looks
    // for a visible one of these to anchor the menu.
    screen.addAction(fileMenuAction_);
    // Must come after the action exists, since it sets the action's icon.
    refreshIcons();
    connect(fileMenuAction_, &QAction::triggered, this, &KREditorScreenControls::showFileMenu);

    // Both undo/redo controls share one handler, and the clicked segment's index chooses undo or
    // redo.
    connect(toolbar_->undoRedoControl(), &KRUndoRedoControl::segmentClicked, this,
            &KREditorScreenControls::undoAction);
    connect(extraKeysRow_->undoRedoControl(), &KRUndoRedoControl::segmentClicked, this,
            &KREditorScreenControls::undoAction);
    // The screens around the editor, each pushed on the editor screen's stack.
    connect(toolbar_, &KREditorToolbar::previewRequested, this, [this] {
        // Saved first, because the preview gets a new FileInformation built from the same path
        // rather than the open one.
        screen_.session().saveCurrentFile();
        if (const FileInformation* file = screen_.session().currentFile())
            push(new KRPreviewScreen(FileInformation::fileInformationWithFilePath(file->completeFilePath())));
    });
    connect(toolbar_, &KREditorToolbar::doneRequested, this, &KREditorScreenControls::doneAction);
    // Emitted from a tap on the stack's title (see followStack); the chosen path opens in this
    // screen, and that connection's context is the screen, so it ends with the screen.
    connect(this, &KREditorScreenControls::recentFilesRequested, this, [this] {
        auto* recent = new KRRecentFilesScreen;
        connect(recent, &KRRecentFilesScreen::fileChosen, &screen_,
                [this](const QString& path) { screen_.openFile(path.toStdString()); });
        push(recent);
    });
    connect(toolbar_, &KREditorToolbar::searchRequested, this, [this] {
        auto* search = new KRSearchScreen(screen_.editorView());
        // A replacement changes the model's undo steps, so the buttons are refreshed as soon as it
        // happens.
        connect(search, &KRSearchScreen::textReplaced, this, &KREditorScreenControls::refreshUndoButtonState);
        push(search);
    });
    connect(toolbar_, &KREditorToolbar::symbolListRequested, this,
            [this] { push(new KRSymbolListScreen(screen_.editorView())); });
    connect(toolbar_, &KREditorToolbar::settingsRequested, this,
            [this] { push(new KRSettingsScreen(screen_, settingsStore())); });
    connect(toolbar_, &KREditorToolbar::documentSettingsRequested, this, [this] {
        // With no file open, the request does nothing.
        if (screen_.session().currentFile()) push(new KRDocumentSettingsScreen(screen_));
    });

    // Each selection change restarts this 100 ms single-shot timer, so a burst of changes such as
    // fast typing refreshes the buttons once, after the burst ends.
    undoRefreshTimer_.setSingleShot(true);
    undoRefreshTimer_.setInterval(kUndoRefreshDelay);
    connect(&undoRefreshTimer_, &QTimer::timeout, this, &KREditorScreenControls::refreshUndoButtonState);
    connect(content, &KRCodeEditorContentView::selectionDidChange, &undoRefreshTimer_,
            qOverload<>(&QTimer::start));
    // Only the first load matters here: the constructor leaves the file buttons and the menu
    // action disabled until then.
    connect(&screen, &KREditorScreen::fileLoaded, this, [this] {
        toolbar_->setFileButtonsEnabled(true);
        fileMenuAction_->setEnabled(true);
        refreshUndoButtonState();
    });
    // The Done button shows only while the editor's content view has the focus.
    connect(qApp, &QApplication::focusChanged, this,
            [this, content](QWidget*, QWidget* now) { toolbar_->setDoneVisible(now == content); });
    // Without an input method, nothing calls setKeyboardRectangle by itself. A hidden keyboard is
    // passed as an empty rectangle, so its overlap becomes 0.
    if (QInputMethod* input = QGuiApplication::inputMethod()) {
        auto follow = [this, input] {
            setKeyboardRectangle(input->isVisible() ? input->keyboardRectangle() : QRectF());
        };
        connect(input, &QInputMethod::keyboardRectangleChanged, this, follow);
        connect(input, &QInputMethod::visibleChanged, this, follow);
    }
    // Sets the row's first visibility from the settings alone, since no keyboard overlap is known
    // yet.
    refreshExtraKeysRow();
    // The title tap belongs to the stack the screen is shown in, known once it is pushed.
    screen.installEventFilter(this);
    // Finds the stack if the screen is already in one; otherwise the ParentChange event in
    // eventFilter finds it later.
    followStack();
    // With no file open yet, this disables both segments of both controls.
    refreshUndoButtonState();
}

KREditorScreenControls::~KREditorScreenControls() = default;

std::vector<KRUndoRedoControl*> KREditorScreenControls::undoRedoControls() const {
    return {toolbar_->undoRedoControl(), extraKeysRow_->undoRedoControl()};
}

void KREditorScreenControls::undoAction(int segment) {
    // Segment 1 is redo and every other value is undo.
    if (!screen_.session().currentFile()) return;
    KRCodeEditorContentView* content = screen_.editorView().editorContentView();
    KRCodeEditorContentModel& model = content->model();
    const bool redo = segment == 1;
    // With no step to take, no overlay is shown and the buttons are left as they are.
    if (redo ? !model.canRedo() : !model.canUndo()) return;
    // Named as an edit menu names it: "Undo Typing".
    const std::optional<std::string> name =
        redo ? model.undoStack().redoActionName() : model.undoStack().undoActionName();
    QString title = localized(redo ? "redo" : "undo");
    // The step's name is itself used as a localization key and appended, giving "Undo Typing"; an
    // absent or empty name leaves just "Undo".
    if (name && !name->empty()) title += " " + localized(*name);
    // Shown before the step is taken, because afterwards the undo stack would name the next step
    // instead of this one.
    content->showOverlayMessage(title);
    if (redo)
        model.redo();
    else
        model.undo();
    refreshUndoButtonState();
}

void KREditorScreenControls::refreshUndoButtonState() {
    // With no file open, both segments are disabled whatever the model's stacks hold.
    const bool open = screen_.session().currentFile() != nullptr;
    KRCodeEditorContentModel& model = screen_.editorView().editorContentView()->model();
    for (KRUndoRedoControl* control : undoRedoControls()) {
        control->setUndoEnabled(open && model.canUndo());
        control->setRedoEnabled(open && model.canRedo());
    }
}

void KREditorScreenControls::doneAction() {
    // Taking the focus from the content view ends editing, and the focusChanged handler then hides
    // the Done button.
    screen_.editorView().editorContentView()->clearFocus();
}

void KREditorScreenControls::push(QWidget* screen) {
    doneAction();
    // When the screen is in no stack, the new screen is deleted here because nothing else takes
    // it.
    if (KRNavigationStack* stack = KRNavigationStack::of(&screen_))
        stack->push(screen);
    else
        delete screen;
}

void KREditorScreenControls::setKeyboardRectangle(const QRectF& rectangle) {
    int overlap = 0;
    // Example: the screen starts at window y 100 and is 600 tall, so its bottom is 700; a keyboard
    // whose top is at 450 overlaps by 250. A top at 800 gives -100, clamped to 0, and a top above
    // the screen clamps to the full height, 600.
    if (!rectangle.isEmpty()) {
        // How far the keyboard reaches up into the screen from its bottom.
        const QPoint origin = screen_.mapTo(screen_.window(), QPoint(0, 0));
        const double bottom = origin.y() + screen_.height();
        overlap = std::clamp(static_cast<int>(std::ceil(bottom - rectangle.top())), 0, screen_.height());
    }
    // An unchanged overlap skips the relayout.
    if (overlap == keyboardOverlap_) return;
    keyboardOverlap_ = overlap;
    // The toolbar hides behind any overlap, while the bottom margin lifts the editor and the row
    // above the keyboard.
    toolbar_->setVisible(overlap == 0);
    if (QLayout* layout = screen_.layout()) layout->setContentsMargins(0, 0, 0, overlap);
    refreshExtraKeysRow();
}

void KREditorScreenControls::setSettingsStore(KRSettingsStore* settings) {
    settings_ = settings;
    refreshExtraKeysRow();
}

KRSettingsStore& KREditorScreenControls::settingsStore() const {
    // When no store was set, the standard store is used.
    return settings_ ? *settings_ : KRSettingsStore::standard();
}

void KREditorScreenControls::refreshExtraKeysRow() {
    KRSettingsStore& settings = settingsStore();
    // The row shows while a keyboard overlaps, whatever the setting; otherwise it follows the
    // setting, which is on when absent.
    const bool wanted = settings.boolForKey(kShowExtraKeysKey).value_or(true);
    extraKeysRow_->setVisible(keyboardOverlap_ > 0 || wanted);
}

void KREditorScreenControls::showFileMenu() {
    // Under the bar's button when it can be found, else where the pointer is.
    QPoint position = QCursor::pos();
    // The last visible associated widget wins, and the menu opens at its bottom-left corner; when
    // none is visible, it opens at the pointer.
    for (QObject* object : fileMenuAction_->associatedObjects())
        if (auto* button = qobject_cast<QWidget*>(object); button && button->isVisible())
            position = button->mapToGlobal(QPoint(0, button->height()));
    fileMenu_->showMenu(position);
}

bool KREditorScreenControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &screen_) {
        // The events are only observed: the base filter's answer is returned, so they still reach
        // the screen.
        if (event->type() == QEvent::ParentChange)
            followStack();
        else if (event->type() == QEvent::Show)
            refreshPalette();
        else if (event->type() == QEvent::PaletteChange)
            refreshIcons();
    }
    return QObject::eventFilter(watched, event);
}

void KREditorScreenControls::followStack() {
    KRNavigationStack* stack = KRNavigationStack::of(&screen_);
    // When the stack is the same, the existing connection is kept, so title taps are not connected
    // twice.
    if (stack == stack_) return;
    // Title taps from the old stack stop reaching here; stack_ is a QPointer, so it reads null
    // once that stack is destroyed.
    if (stack_) disconnect(stack_, &KRNavigationStack::titleClicked, this, nullptr);
    stack_ = stack;
    if (stack_)
        connect(stack_, &KRNavigationStack::titleClicked, this, [this](QWidget* screen) {
            // The stack reports taps on any screen's title; only a tap on this screen's title asks
            // for recent files.
            if (screen == &screen_) {
                doneAction();
                emit recentFilesRequested();
            }
        });
}

void KREditorScreenControls::refreshPalette() {
    const KRSyntaxTheme* theme = screen_.editorView().editorContentView()->model().theme().get();
    // The palette is set on the whole window, so the bars around the editor take the theme's
    // colours too.
    screen_.window()->setPalette(KRChromePalette::paletteForTheme(theme));
    refreshIcons();
}

void KREditorScreenControls::refreshIcons() {
    // The icon is tinted with the palette's button text colour so that it matches the current
    // palette.
    fileMenuAction_->setIcon(KRIcons::icon(KRIcon::action, screen_.palette().color(QPalette::ButtonText)));
}

} // namespace kr
