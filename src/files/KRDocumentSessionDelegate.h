#pragma once

#include "document/KRRange.h"
#include "foundation/KRError.h"

#include <string>

namespace kr {

class FileInformation;

// What the editor screen does for the opening and saving flow: it answers the checks' questions, holds
// the text in its editor view and shows the open file. Called on the session's main executor.
class KRDocumentSessionDelegate {
public:
    virtual ~KRDocumentSessionDelegate() = default;

    // When the lock screen is up it takes the file to open after unlocking; answers whether it did.
    virtual bool handOverToLockScreen(FileInformation&) { return false; }
    // The file looks binary, or is larger than the limit: ask the user, who answers through the
    // session's answerBinaryQuestion or answerSizeQuestion.
    virtual void askToOpenBinaryFile(const FileInformation& file) = 0;
    virtual void askToOpenLargeFile(const FileInformation& file) = 0;

    // The editor view: load a text (LF line ends) with the grammar of that scope (empty: none), its
    // whole text, its selection and its modified flag.
    virtual void loadString(std::u16string text, const std::string& scopeName) = 0;
    virtual std::u16string editorText() = 0;
    virtual KRRange selectedRange() = 0;
    virtual void setSelectedRange(KRRange range) = 0;
    virtual bool isModified() = 0;
    virtual void setModified(bool modified) = 0;

    // The screen shows the opened file (title, buttons, recent files, a snippet to insert).
    virtual void didOpenFile(FileInformation&) {}
    // An open failed; the file list may show a file that is gone.
    virtual void didFailToOpenFile(FileInformation&) {}
    // The path is nothing the editor can read (a named pipe, a device, a socket, a folder, gone, too
    // large): refused before any byte was read; error says why in the user's language. The editor and its
    // open file are left as they were.
    virtual void didRefuseFile(FileInformation& file, const KRError&) { didFailToOpenFile(file); }
    virtual void didCloseFile() {}
    // A save was refused because another program changed the file: ask whether to reload or keep the text.
    virtual void fileDidChangeOnDisk(FileInformation&) {}
    // A save failed (the text stays in the editor, marked as changed, with a recovery copy); error says why.
    virtual void didFailToSaveFile(FileInformation&, const KRError&) {}
    // Touches are ignored while a file opens.
    virtual void setUserInteractionEnabled(bool) {}
};

} // namespace kr
