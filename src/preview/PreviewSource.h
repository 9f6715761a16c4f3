#pragma once

#include <filesystem>
#include <string>

namespace kr {

class FileInformation;
class KRSyntaxDefinitionCollection;

// What the preview of a file shows, as its per-file settings say: the remote address the user typed
// (remote mode), or a file of the documents folder, the file itself unless the user chose another local
// preview path.
struct PreviewSource {
    bool remote = false;
    // Remote mode: the stored address, "about:blank" when there is none.
    std::string remoteURL;
    // Local mode: the file to show, and whether it is Markdown (converted before it is shown).
    std::filesystem::path localFile;
    bool markdown = false;
    // Local mode: the chosen local preview path names nothing, a folder, or a place outside the documents
    // folder; the user is told, and the load fails in the web view.
    bool localFileMissing = false;

    // The source for file; collection guesses the grammar when the user chose none (none: the shared one).
    static PreviewSource forFile(FileInformation& file,
                                 const KRSyntaxDefinitionCollection* collection = nullptr);

    // The "preview" URL of a local file (one outside documents gets a URL the scheme refuses).
    static std::string localURL(const std::filesystem::path& file, const std::filesystem::path& documents);

    // Whether a grammar's scope name is one of the Markdown ones.
    static bool isMarkdownScope(const std::string& scopeName);
};

} // namespace kr
