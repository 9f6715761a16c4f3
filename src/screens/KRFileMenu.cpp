/*
 * Builds and shows the editor screen's file menu and carries out its entries. showMenu ends
 * editing, saves the open file and then builds a new QMenu each time, so every entry works on the
 * file as it is saved on disk and the Markdown entry follows the current grammar. The handlers
 * take the file's path and name from the session and its text from the editor's model. Mail goes
 * through startMail, which finds the mail program on the path and starts it detached with an
 * argument list. Markdown entries turn the saved file into HTML through PreviewUtility, and
 * failures are reported through alert.
 */
#include "screens/KRFileMenu.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"
#include "preview/PreviewSource.h"
#include "preview/PreviewUtility.h"
#include "screens/KREditorScreen.h"
#include "syntax/KRSyntaxNode.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace kr {

namespace {

// Turns a localization key into a QString; the same key also becomes the object name of each menu
// action.
QString localized(std::string_view key) {
    return QString::fromStdString(KRLocalizedString(key));
}

} // namespace

// The screen is the QObject parent, so this object goes when the screen goes, and screen_ stays
// valid for its whole life.
KRFileMenu::KRFileMenu(KREditorScreen& screen) : QObject(&screen), screen_(screen) {}

// menu_ is a QPointer, so if the screen has already destroyed the QMenu it is null and the delete
// does nothing.
KRFileMenu::~KRFileMenu() {
    delete menu_;
}

// An empty path means no file is open, and every handler that needs a path returns at once on it.
QString KRFileMenu::currentFilePath() const {
    const FileInformation* file = screen_.session().currentFile();
    return file ? QString::fromStdString(file->completeFilePath().string()) : QString();
}

QString KRFileMenu::currentFileName() const {
    const FileInformation* file = screen_.session().currentFile();
    return file ? QString::fromStdString(file->fileName()) : QString();
}

// A file with no grammar, or a grammar without a scope name, counts as not Markdown.
bool KRFileMenu::currentFileIsMarkdown() const {
    const KRSyntaxNode* grammar = screen_.editorView().editorContentView()->model().syntaxNode();
    return grammar && grammar->scopeName() && PreviewSource::isMarkdownScope(*grammar->scopeName());
}

QMenu* KRFileMenu::showMenu(QPoint globalPosition) {
    // Returning null while a menu shows keeps a second request from replacing the menu under the
    // user's finger.
    if (menu_ && menu_->isVisible()) return nullptr;
    screen_.editorView().editorContentView()->clearFocus();
    // Editing ends before the save, and the save comes before the entries are built, so sending,
    // opening and Markdown HTML read the latest text from disk.
    screen_.session().saveCurrentFile();
    // Checked after saving: with no open file no menu is built and the caller gets null.
    if (!screen_.session().currentFile()) return nullptr;

    // A fresh menu each time, so the Markdown entry appears only when the current file's grammar
    // is Markdown.
    delete menu_;
    menu_ = new QMenu(&screen_);
    menu_->setObjectName("fileMenu");
    // A null handler leaves the action unconnected; choosing it only closes the menu.
    auto add = [this](const char* key, void (KRFileMenu::*handler)()) {
        QAction* action = menu_->addAction(localized(key));
        action->setObjectName(key);
        if (handler) connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // No remote connections exist yet, so no link can be counted: the entries show what will come.
    add("main.uploadFile", nullptr)->setEnabled(false);
    add("main.downloadFile", nullptr)->setEnabled(false);
    menu_->addSeparator();
    add("main.sendFile", &KRFileMenu::sendFile);
    add("main.sendFileContents", &KRFileMenu::sendFileContents);
    add("main.openIn", &KRFileMenu::openIn);
    add("main.copyAll", &KRFileMenu::copyAll);
    if (currentFileIsMarkdown()) add("main.copyMarkdownHTML", &KRFileMenu::copyMarkdownHTML);
    menu_->addSeparator();
    // No handler: choosing this entry only closes the menu.
    add("Abbrechen", nullptr);
    // Entries a finger can hit; the menu is a window of its own and takes the screen's colours itself.
    menu_->setStyleSheet("QMenu::item { padding: 13px 28px 13px 20px; }");
    menu_->setPalette(screen_.palette());
    // popup does not block; the menu is returned so the caller can keep hold of it.
    menu_->popup(globalPosition);
    return menu_;
}

void KRFileMenu::startMail(const QStringList& arguments) {
    // findExecutable searches the PATH and returns an empty string when the program is not found.
    const QString program = QStandardPaths::findExecutable(kMailProgram);
    if (program.isEmpty()) {
        KRLog("no %s on the path: cannot send mail", kMailProgram);
        alert("main.sendFile.noMail.title", "main.sendFile.noMail.message");
        return;
    }
    // startDetached runs the program without a shell and passes each argument as it is, so a name
    // with spaces or quotes stays one argument.
    if (!QProcess::startDetached(program, arguments)) {
        KRLog("%s could not be started", kMailProgram);
        alert("main.sendFile.noMail.title", "main.sendFile.noMail.message");
    }
}

void KRFileMenu::sendFile() {
    const QString path = currentFilePath();
    if (path.isEmpty()) return;
    startMail({"--subject", currentFileName(), "--attach", path});
}

void KRFileMenu::sendFileContents() {
    if (currentFilePath().isEmpty()) return;
    // A Markdown file is mailed as the HTML of its saved text; when it is not Markdown, or
    // rendering gives nothing, the model's plain text is sent instead.
    QString body = currentFileIsMarkdown() ? markdownHTML() : QString();
    if (body.isEmpty())
        body = QString::fromStdU16String(screen_.editorView().editorContentView()->model().text());
    startMail({"--subject", currentFileName(), "--body", body});
}

void KRFileMenu::openIn() {
    const QString path = currentFilePath();
    if (path.isEmpty()) return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        alert("main.openInFailed.title", "main.openInFailed.message");
}

void KRFileMenu::copyAll() {
    QGuiApplication::clipboard()->setText(
        QString::fromStdU16String(screen_.editorView().editorContentView()->model().text()));
}

void KRFileMenu::copyMarkdownHTML() {
    const QString html = markdownHTML();
    // An empty result leaves the clipboard as it was.
    if (!html.isEmpty()) QGuiApplication::clipboard()->setText(html);
}

QString KRFileMenu::markdownHTML() const {
    const QString path = currentFilePath();
    if (path.isEmpty()) return {};
    // A failed conversion gives no value, and that becomes an empty string for the callers.
    const std::optional<std::string> html = PreviewUtility::generateHTMLFromMarkdownFile(path.toStdString());
    return html ? QString::fromStdString(*html) : QString();
}

void KRFileMenu::alert(const char* titleKey, const char* messageKey) {
    // The box starts without buttons so that the single OK button carries a localized label;
    // WA_DeleteOnClose frees it, and open() shows it without blocking.
    auto* box = new QMessageBox(QMessageBox::NoIcon, localized(titleKey), localized(messageKey),
                                QMessageBox::NoButton, &screen_);
    box->setObjectName("fileMenuAlert");
    box->addButton(localized("OK"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace kr
