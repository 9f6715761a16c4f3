/*
 * A screen holding one code editor view and a document session, with itself as the session's
 * delegate. Opening, saving and closing go through the session, which calls back into didOpenFile,
 * didCloseFile, the ask methods and the failure methods. Those update the title, emit signals and
 * show or hide an optional empty-note overlay. itemWillChange and itemDidChange let a caller
 * rename or delete a file or folder under the open document. The first closes the file and
 * remembers it; the second reopens it at its new path, carrying over the selection and grammar.
 */
#include "screens/KREditorScreen.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"
#include "screens/KREditorScreenControls.h"
#include "screens/KREmptyNote.h"
#include "syntax/KRDefaultThemeName.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QVBoxLayout>

namespace kr {

std::shared_ptr<KRSyntaxTheme> KREditorScreen::themeNamed(KRSyntaxDefinitionCollection& collection,
                                                          const std::optional<std::string>& name) {
    // An unknown name is logged and falls back to the default theme; no name uses the default
    // silently.
    if (name) {
        if (std::shared_ptr<KRSyntaxTheme> theme = collection.theme(*name)) return theme;
        KRLog("unknown theme '%s', using %s", name->c_str(), std::string(kDefaultThemeName).c_str());
    }
    return collection.defaultTheme();
}

KREditorScreen::KREditorScreen(bool tablet, const std::optional<std::string>& themeName, bool askQuestions,
                               QWidget* parent)
    : QWidget(parent), askQuestions_(askQuestions) {
    KRSyntaxDefinitionCollection& collection =
        KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection();
    editorView_ = new KRCodeEditorView(themeNamed(collection, themeName), tablet, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(editorView_);
    KRCodeEditorContentView* content = editorView_->editorContentView();
    content->setShowLineNumbers(true);

    KRDocumentSessionDelegate& delegate = *this;
    // The session gets this screen as its delegate, so its callbacks land in the methods below.
    session_ = std::make_unique<KRDocumentSession>(delegate);
    // A desktop opens what it is given; the questions still come for binary files.
    session_->setSizeLimit(UINT64_MAX);
    // Session work is queued on this widget's event loop rather than run inside the caller's
    // stack.
    session_->setMainExecutor([this](std::function<void()> work) {
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    });
    connect(content, &KRCodeEditorContentView::contentDidChangeSignal, this,
            [this] { session_->editorDidChange(); });
    // The desktop's save key.
    auto* save = new QShortcut(QKeySequence::Save, this);
    // The shortcut is active only while focus is inside this screen.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] { session_->saveCurrentFile(); });
    // Made last, once the editor view and the session exist.
    controls_ = new KREditorScreenControls(*this);
}

// Defined here, where KRDocumentSession is a complete type, so the unique_ptr can destroy it.
KREditorScreen::~KREditorScreen() = default;

void KREditorScreen::openFile(const std::filesystem::path& path) {
    setWindowTitle(QString::fromStdString(path.filename().string()));
    // The path is made absolute so the stored path does not depend on the working directory. The
    // title comes from the given name before opening completes.
    session_->openFile(FileInformation::fileInformationWithFilePath(std::filesystem::absolute(path)));
    updateEmptyNote();
}

void KREditorScreen::coverWhenEmpty() {
    // The note is made once; later calls do nothing.
    if (emptyNote_) return;
    emptyNote_ = new KREmptyNote(QString::fromStdString(KRLocalizedString("editor.noFile.title")),
                                 QString::fromStdString(KRLocalizedString("editor.noFile.hint")), this);
    // StrongFocus lets the note take keyboard focus away from the editor.
    emptyNote_->setFocusPolicy(Qt::StrongFocus);
    emptyNote_->setGeometry(rect());
    updateEmptyNote();
}

const KREmptyNote* KREditorScreen::shownEmptyNote() const {
    return emptyNote_ && !emptyNote_->isHidden() ? emptyNote_ : nullptr;
}

void KREditorScreen::updateEmptyNote() {
    if (!emptyNote_) return;
    const bool empty = !session_->currentFile() && !session_->opening();
    // Nothing happens when visibility already matches, so raising and focusing happen only on a
    // change to empty.
    if (empty == !emptyNote_->isHidden()) return;
    emptyNote_->setVisible(empty);
    if (!empty) return;
    emptyNote_->raise();
    // Keys go to the note and are dropped there, not into an editor that no file stands behind.
    if (editorView_->isAncestorOf(QApplication::focusWidget())) emptyNote_->setFocus();
}

void KREditorScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (emptyNote_) emptyNote_->setGeometry(rect());
}

void KREditorScreen::setSyntaxNode(KRSyntaxNode* grammar) {
    if (!grammar) return;
    editorView_->editorContentView()->model().setSyntaxNode(grammar);
    FileInformation* file = session_->currentFile();
    if (!file) return;
    // The grammar is stored as a custom choice only when it differs from the file's own scope;
    // choosing the file's own scope again clears the custom choice.
    const std::string scope = grammar->scopeName().value_or(grammar->uuid().value_or(""));
    if (scope == file->syntaxScopeName())
        file->setCustomSyntaxScopeName(std::nullopt);
    else
        file->setCustomSyntaxScopeName(scope);
}

void KREditorScreen::setAccessoryWidget(QWidget* widget) {
    if (accessory_ == widget) return;
    // The old widget is deleted, which also takes it out of the layout; passing null just removes
    // it.
    delete accessory_;
    accessory_ = widget;
    // Right under the editor, above the toolbar.
    if (widget) static_cast<QVBoxLayout*>(layout())->insertWidget(1, widget);
}

void KREditorScreen::setToolbar(QWidget* toolbar) {
    if (toolbar_ == toolbar) return;
    delete toolbar_;
    toolbar_ = toolbar;
    // Appended last, so an accessory inserted at index 1 stays between the editor and the toolbar.
    if (toolbar) static_cast<QVBoxLayout*>(layout())->addWidget(toolbar);
}

bool KREditorScreen::saveBeforeLeaving() {
    session_->saveCurrentFile();
    // Still modified after the save means the save failed.
    if (!editorView_->editorContentView()->model().isModified()) return true;
    if (askQuestions_)
        QMessageBox::warning(this, windowTitle(), tr("The changes could not be saved. The file stays open."));
    else
        KRLog("the changes could not be saved");
    return false;
}

void KREditorScreen::closeEvent(QCloseEvent* event) {
    // The file stays open behind a popped screen: choosing it again comes back to it at once.
    event->setAccepted(saveBeforeLeaving());
}

namespace {

// Whether path is item or lies below it; relative then holds the way from item to it.
bool liesAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& item,
                   std::filesystem::path& relative) {
    relative = path.lexically_normal().lexically_relative(item.lexically_normal());
    // For example, with item /d/a: /d/a/b.txt gives "b.txt" (true), /d/a itself gives "." (true)
    // and /d/x/b.txt gives "../x/b.txt" (false). The comparison is lexical only, so links are not
    // resolved.
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

QString KREditorScreen::itemWillChange(const std::filesystem::path& item) {
    // Returns an empty string when the open file is not affected or was closed, and a message when
    // the change must wait or would lose edits.
    std::filesystem::path relative;
    if (session_->opening()) {
        // The read ends at the old path; the item waits until it has.
        const FileInformation* opening = session_->openingFile();
        if (!opening || !liesAtOrBelow(opening->completeFilePath(), item, relative)) return {};
        return QString::fromStdString(KRLocalizedFormat("file.change.stillOpening", {opening->fileName()}));
    }
    FileInformation* file = session_->currentFile();
    if (!file || !liesAtOrBelow(file->completeFilePath(), item, relative)) return {};
    // Captured before closing, because didCloseFile loads an empty text and the selection would be
    // lost.
    Following following{item, file->completeFilePath(), selectedRange(), file->customSyntaxScopeName()};
    // Changes that cannot be written keep the file open with its text, and the item where it is: renamed or
    // deleted under the editor, a later save would bring the old file back beside the new one.
    if (!session_->closeCurrentFile())
        return QString::fromStdString(KRLocalizedFormat("file.change.notSaved", {file->fileName()}));
    // Remembered only when the close succeeded; itemDidChange acts on nothing else.
    following_ = std::move(following);
    return {};
}

void KREditorScreen::itemDidChange(const std::filesystem::path& item, const std::filesystem::path& newItem) {
    if (!following_ || following_->item != item) return;
    const Following following = *std::move(following_);
    following_.reset();
    // An empty newItem means the item was deleted, so the file stays closed.
    if (newItem.empty()) return;
    std::filesystem::path relative;
    (void)liesAtOrBelow(following.file, item, relative);
    // For example, file /d/a/b.txt with item /d/a and newItem /d/c gives /d/c/b.txt; when the file
    // itself was the item, newItem is used as it is.
    const std::filesystem::path moved = relative == "." ? newItem : newItem / relative;
    auto file = FileInformation::fileInformationWithFilePath(moved);
    // The file's settings are kept by path: the selection and the chosen grammar go along to the new one.
    file->setLastSelectedRange(following.selection);
    if (following.scopeName) file->setCustomSyntaxScopeName(following.scopeName);
    setWindowTitle(QString::fromStdString(moved.filename().string()));
    session_->openFile(std::move(file));
}

void KREditorScreen::askToOpenBinaryFile(const FileInformation&) {
    // Without questions, a binary file is opened anyway.
    const bool open =
        !askQuestions_ ||
        QMessageBox::question(this, windowTitle(), tr("This file looks binary. Open it anyway?")) ==
            QMessageBox::Yes;
    session_->answerBinaryQuestion(open);
    if (!open) {
        showOpenFileTitle();
        emit fileFailed();
    }
}

void KREditorScreen::askToOpenLargeFile(const FileInformation&) {
    // The answer is always yes.
    session_->answerSizeQuestion(true);
}

void KREditorScreen::loadString(std::u16string text, const std::string& scopeName) {
    KRSyntaxDefinitionCollection& collection =
        KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection();
    KRSyntaxNode* grammar = scopeName.empty() ? nullptr : collection.rootSyntaxNodeForScopeName(scopeName);
    // An empty or unknown scope falls back to plain text.
    if (!grammar) grammar = collection.rootSyntaxNodeForScopeName("text.plain");
    editorView_->editorContentView()->adoptString(std::move(text), grammar);
}

std::u16string KREditorScreen::editorText() {
    return editorView_->editorContentView()->model().text();
}

KRRange KREditorScreen::selectedRange() {
    return editorView_->editorContentView()->model().selectedRange();
}

void KREditorScreen::setSelectedRange(KRRange range) {
    editorView_->editorContentView()->model().setSelectedRange(range, false);
}

bool KREditorScreen::isModified() {
    return editorView_->editorContentView()->model().isModified();
}

void KREditorScreen::setModified(bool modified) {
    editorView_->editorContentView()->model().setModified(modified);
}

void KREditorScreen::didOpenFile(FileInformation&) {
    loaded_ = true;
    // However the file came (opened here, the last file reopened at start, followed after a move).
    showOpenFileTitle();
    updateEmptyNote();
    editorView_->editorContentView()->setFocus();
    emit fileLoaded();
}

void KREditorScreen::didFailToOpenFile(FileInformation& file) {
    KRLog("cannot open %s", file.completeFilePath().c_str());
    showOpenFileTitle();
    updateEmptyNote();
    emit fileFailed();
}

void KREditorScreen::showOpenFileTitle() {
    const FileInformation* file = session_->currentFile();
    setWindowTitle(file ? QString::fromStdString(file->fileName()) : QString());
}

void KREditorScreen::didCloseFile() {
    loaded_ = false;
    // Nothing of the closed file stays on the screen.
    if (!session_->opening()) {
        loadString(u"", "");
        showOpenFileTitle();
    }
    updateEmptyNote();
    emit fileClosed();
}

void KREditorScreen::setUserInteractionEnabled(bool) {
    // The flag is unused; only the empty note is brought up to date.
    updateEmptyNote();
}

void KREditorScreen::fileDidChangeOnDisk(FileInformation&) {
    emit fileChangedOnDisk();
}

void KREditorScreen::didFailToSaveFile(FileInformation& file, const KRError& error) {
    KRLog("cannot save %s: %s", file.completeFilePath().c_str(), error.description.c_str());
    emit saveFailed(QString::fromStdString(error.description));
}

} // namespace kr
