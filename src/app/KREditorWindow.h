#pragma once

#include "files/KRDocumentSessionDelegate.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kr {

class KRCodeEditorView;
class KRDocumentSession;
class KRSyntaxDefinitionCollection;
class KRSyntaxTheme;

// The program's window: the editor view with one file, opened and saved through the files layer (the file
// is written in place when the window closes). The seed of the application shell.
class KREditorWindow : public QWidget, private KRDocumentSessionDelegate {
    Q_OBJECT
public:
    // tablet: none chooses by the window's width (under 700 logical pixels is a phone). A theme that is
    // not found falls back to the default one. askQuestions false opens binary and large files without
    // asking (screenshots).
    KREditorWindow(std::optional<bool> tablet, const std::optional<std::string>& themeName, bool askQuestions,
                   QSize size);
    ~KREditorWindow() override;

    KRCodeEditorView& editorView() { return *editorView_; }
    void openFile(const std::filesystem::path& path);
    bool isLoaded() const { return loaded_; }

    static std::shared_ptr<KRSyntaxTheme> themeNamed(KRSyntaxDefinitionCollection& collection,
                                                     const std::optional<std::string>& name);

signals:
    void fileLoaded();
    void fileFailed();

protected:
    void closeEvent(QCloseEvent* event) override;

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

    KRCodeEditorView* editorView_;
    std::unique_ptr<KRDocumentSession> session_;
    const bool askQuestions_;
    bool loaded_ = false;
};

} // namespace kr
