#include "app/KRApplicationWindow.h"

#include "files/KRDocumentSession.h"
#include "screens/KREditorScreen.h"
#include "screens/KREditorScreenControls.h"
#include "screens/KRFileBrowserScreen.h"
#include "screens/KRNavigationStack.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace kr {

namespace fs = std::filesystem;

KRApplicationWindow::KRApplicationWindow(std::optional<bool> tablet,
                                         const std::optional<std::string>& themeName, bool askQuestions,
                                         QSize size)
    : askQuestions_(askQuestions),
      tablet_(tablet ? *tablet : size.width() >= KREditorScreen::kPhoneWidthLimit) {
    resize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    filesStack_ = new KRNavigationStack;
    fileBrowser_ = new KRFileBrowserScreen;
    filesStack_->push(fileBrowser_);
    // Until a phone pushes it, the editor waits hidden in the window.
    editorScreen_ = new KREditorScreen(tablet_, themeName, askQuestions, this);
    editorScreen_->coverWhenEmpty();
    editorScreen_->hide();
    // The one editor screen, with its open document, comes back each time a file is chosen.
    KRNavigationStack::setKeptWhenPopped(editorScreen_, true);
    if (tablet_) {
        editorStack_ = new KRNavigationStack;
        editorStack_->push(editorScreen_);
        auto* split = new QSplitter(Qt::Horizontal, this);
        split->setObjectName("tabletSplit");
        split->setChildrenCollapsible(false);
        split->setHandleWidth(1);
        split->addWidget(filesStack_);
        split->addWidget(editorStack_);
        split->setStretchFactor(1, 1);
        split->setSizes({kTabletFilesWidth, std::max(size.width() - kTabletFilesWidth, 1)});
        layout->addWidget(split);
    } else {
        editorStack_ = filesStack_;
        layout->addWidget(filesStack_);
    }

    connect(fileBrowser_, &KRFileBrowserScreen::fileChosen, this,
            [this](const QString& path) { openFile(path.toStdString()); });
    connect(
        fileBrowser_, &KRFileBrowserScreen::itemWillChange, editorScreen_,
        [this](const QString& path, QString* refusal) {
            const QString answer = editorScreen_->itemWillChange(path.toStdString());
            if (refusal && refusal->isEmpty()) *refusal = answer;
        },
        Qt::DirectConnection);
    connect(fileBrowser_, &KRFileBrowserScreen::itemDidChange, editorScreen_,
            [this](const QString& path, const QString& newPath) {
                editorScreen_->itemDidChange(path.toStdString(), newPath.toStdString());
            });
    connect(editorScreen_, &KREditorScreen::fileFailed, this, &KRApplicationWindow::editorDidFail);

    // The window is named after what it shows.
    auto followTitle = [this] {
        if (QWidget* top = editorStack_->topScreen()) setWindowTitle(top->windowTitle());
    };
    connect(editorStack_, &KRNavigationStack::topScreenChanged, this, followTitle);
    connect(editorScreen_, &QWidget::windowTitleChanged, this, followTitle);
    followTitle();
    // The browsers wear the editor theme's colours before the editor first shows.
    editorScreen_->controls().refreshPalette();
    // Quitting closes the window, whose close saves.
    connect(new QShortcut(QKeySequence::Quit, this), &QShortcut::activated, this, &QWidget::close);
}

KRApplicationWindow::~KRApplicationWindow() = default;

void KRApplicationWindow::openFile(const fs::path& file) {
    editorScreen_->openFile(file);
    // Not for a file refused at once, or declined by the user.
    KRDocumentSession& session = editorScreen_->session();
    const FileInformation* open = session.currentFile();
    if (session.opening() || (open && open->completeFilePath() == fs::absolute(file))) showEditor();
}

bool KRApplicationWindow::openLastFile() {
    KRDocumentSession& session = editorScreen_->session();
    const std::optional<fs::path> last = session.lastFilePath();
    if (!last || !session.openLastFile()) return false;
    // Back from the editor goes to the folder the file is in.
    fileBrowser_->openHierarchyForFile(*last);
    if (session.opening() || session.currentFile()) showEditor();
    return true;
}

void KRApplicationWindow::showEditor() {
    if (editorStack_->contains(editorScreen_))
        editorStack_->popTo(editorScreen_);
    else
        editorStack_->push(editorScreen_);
}

void KRApplicationWindow::editorDidFail() {
    // Nothing to edit: a phone goes back to the browsers.
    if (!tablet_ && editorStack_->topScreen() == editorScreen_) editorStack_->pop();
}

void KRApplicationWindow::closeEvent(QCloseEvent* event) {
    // Every screen above the editor goes first (each may still refuse); the open file is saved but stays
    // the last file, which the next start opens again.
    if (editorStack_->contains(editorScreen_) && !editorStack_->popTo(editorScreen_)) {
        event->ignore();
        return;
    }
    event->setAccepted(editorScreen_->saveBeforeLeaving());
}

} // namespace kr
