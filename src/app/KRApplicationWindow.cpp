#include "app/KRApplicationWindow.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "foundation/KRLog.h"
#include "screens/KREditorScreen.h"
#include "screens/KRNavigationStack.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QVBoxLayout>

namespace kr {

KRApplicationWindow::KRApplicationWindow(std::optional<bool> tablet,
                                         const std::optional<std::string>& themeName, bool askQuestions,
                                         QSize size)
    : askQuestions_(askQuestions),
      tablet_(tablet ? *tablet : size.width() >= KREditorScreen::kPhoneWidthLimit) {
    resize(size);
    stack_ = new KRNavigationStack(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    editorScreen_ = new KREditorScreen(tablet_, themeName, askQuestions);
    stack_->push(editorScreen_);
    // The window is named after what it shows.
    auto followTitle = [this] {
        if (QWidget* top = stack_->topScreen()) setWindowTitle(top->windowTitle());
    };
    connect(stack_, &KRNavigationStack::topScreenChanged, this, followTitle);
    connect(editorScreen_, &QWidget::windowTitleChanged, this, followTitle);
    // Quitting closes the window, whose close saves.
    connect(new QShortcut(QKeySequence::Quit, this), &QShortcut::activated, this, &QWidget::close);
}

KRApplicationWindow::~KRApplicationWindow() = default;

void KRApplicationWindow::openFile(const std::filesystem::path& file) {
    editorScreen_->openFile(file);
}

bool KRApplicationWindow::openLastFile() {
    return editorScreen_->session().openLastFile();
}

void KRApplicationWindow::closeEvent(QCloseEvent* event) {
    // Every screen above the editor goes first (each may still refuse); the open file is saved but stays
    // the last file, which the next start opens again.
    if (!stack_->popTo(editorScreen_)) {
        event->ignore();
        return;
    }
    editorScreen_->session().saveCurrentFile();
    if (editorScreen_->editorView().editorContentView()->model().isModified()) {
        if (askQuestions_)
            QMessageBox::warning(this, windowTitle(),
                                 tr("The changes could not be saved. The file stays open."));
        else
            KRLog("the changes could not be saved");
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace kr
