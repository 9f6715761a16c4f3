#include "app/KRApplicationWindow.h"

#include "screens/KREditorScreen.h"
#include "screens/KRNavigationStack.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

namespace kr {

KRApplicationWindow::KRApplicationWindow(std::optional<bool> tablet, const std::optional<std::string>& themeName,
                                         bool askQuestions, QSize size)
    : tablet_(tablet ? *tablet : size.width() >= KREditorScreen::kPhoneWidthLimit) {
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

void KRApplicationWindow::closeEvent(QCloseEvent* event) {
    // Every screen above the editor goes first (each may still refuse), then the editor saves and closes.
    if (!stack_->popTo(editorScreen_) || !editorScreen_->close()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace kr
