#pragma once

#include "document/KRRange.h"
#include "files/KRDocumentSessionDelegate.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kr {

class KRCodeEditorView;
class KRDocumentSession;
class KREditorScreenControls;
class KREmptyNote;
class KRSyntaxDefinitionCollection;
class KRSyntaxNode;
class KRSyntaxTheme;

// The editor screen: the editor view with one file, opened and saved through the files layer. Its title is
// the open file's name; its close (popping it, closing the window) saves the file, which stays open, and is
// refused when the changes cannot be written. Below the editor sits an accessory row (the extra keys).
class KREditorScreen : public QWidget, private KRDocumentSessionDelegate {
    Q_OBJECT
public:
    // Under this many logical pixels of width a window is a phone.
    static constexpr int kPhoneWidthLimit = 700;

    // A theme that is not found falls back to the default one. askQuestions false opens binary and large
    // files without asking (screenshots).
    KREditorScreen(bool tablet, const std::optional<std::string>& themeName, bool askQuestions,
                   QWidget* parent = nullptr);
    ~KREditorScreen() override;

    KRCodeEditorView& editorView() { return *editorView_; }
    KRDocumentSession& session() { return *session_; }
    void openFile(const std::filesystem::path& path);
    bool isLoaded() const { return loaded_; }
    // From now on a note covers the screen whenever no file is open or opening, so nothing is typed where
    // no file would keep it (the application's editor; a screen used alone shows its editor always).
    void coverWhenEmpty();
    // The note, while it covers the screen.
    const KREmptyNote* shownEmptyNote() const;
    // Saves the open file. When its changes could not be written the user is told (the log when nothing
    // may ask) and false comes back: whatever was leaving stays.
    bool saveBeforeLeaving();

    // Before an item of the file browser is renamed, moved or deleted: a file open at or below it is saved
    // and closed; the answer is why it cannot be (the file is still opening, or its changes could not be
    // written), empty when the change may go ahead. After: it opens again where the item went (newItem), with
    // its selection, or stays closed when the item is gone (newItem empty). newItem equal to item: the
    // operation failed, the file reopens.
    QString itemWillChange(const std::filesystem::path& item);
    void itemDidChange(const std::filesystem::path& item, const std::filesystem::path& newItem);
    // The row under the editor (none removes it); the screen owns it.
    void setAccessoryWidget(QWidget* widget);
    QWidget* accessoryWidget() const { return accessory_; }
    // The bar at the screen's bottom, under the accessory row (none removes it); the screen owns it.
    void setToolbar(QWidget* toolbar);
    QWidget* toolbar() const { return toolbar_; }
    // The toolbar, the file menu and the undo controls around the editor.
    KREditorScreenControls& controls() { return *controls_; }

    // Highlights the open text with a grammar and keeps it as the open file's own choice (none kept when it
    // is the grammar the file's name suggests).
    void setSyntaxNode(KRSyntaxNode* grammar);

    static std::shared_ptr<KRSyntaxTheme> themeNamed(KRSyntaxDefinitionCollection& collection,
                                                     const std::optional<std::string>& name);

signals:
    void fileLoaded();
    // The file did not open: unreadable, refused, or the user declined.
    void fileFailed();
    // The open file was closed (it was deleted); the editor is empty.
    void fileClosed();
    // A save was refused because another program changed the file.
    void fileChangedOnDisk();
    // A save failed; message says why in the user's language.
    void saveFailed(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void askToOpenBinaryFile(const FileInformation& file) override;
    void askToOpenLargeFile(const FileInformation& file) override;
    void loadString(std::u16string text, const std::string& scopeName) override;
    std::u16string editorText() override;
    KRRange selectedRange() override;
    void setSelectedRange(KRRange range) override;
    bool isModified() override;
    void setModified(bool modified) override;
    void didOpenFile(FileInformation& file) override;
    void didFailToOpenFile(FileInformation& file) override;
    void didCloseFile() override;
    // Called as each open ends, whatever its outcome.
    void setUserInteractionEnabled(bool enabled) override;
    // The title of a file that did not open goes back to the open one's.
    void showOpenFileTitle();
    void updateEmptyNote();
    void fileDidChangeOnDisk(FileInformation& file) override;
    void didFailToSaveFile(FileInformation& file, const KRError& error) override;

    KRCodeEditorView* editorView_;
    QWidget* accessory_ = nullptr;
    QWidget* toolbar_ = nullptr;
    std::unique_ptr<KRDocumentSession> session_;
    const bool askQuestions_;
    bool loaded_ = false;
    // The file closed for a change of the browser's item, until the change is done.
    struct Following {
        std::filesystem::path item;
        std::filesystem::path file;
        KRRange selection;
        std::optional<std::string> scopeName;
    };
    std::optional<Following> following_;
    KREditorScreenControls* controls_; // a child: the screen owns it
    KREmptyNote* emptyNote_ = nullptr;
};

} // namespace kr
