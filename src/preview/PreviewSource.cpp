/*
 * Chooses what a file's preview shows from its stored settings, in order. Remote mode comes first.
 * Next, the file itself is used when no local preview path is set. Otherwise the chosen path under
 * the documents folder is used, checked through PreviewFolderAccess::resolve() so that a path
 * leading outside or naming a folder counts as missing.
 */
#include "preview/PreviewSource.h"

#include "files/FileInformation.h"
#include "files/KRRelativePath.h"
#include "preview/PreviewFolderAccess.h"
#include "preview/PreviewURL.h"

namespace kr {

namespace fs = std::filesystem;

bool PreviewSource::isMarkdownScope(const std::string& scopeName) {
    // This is a prefix match, so any longer dotted scope starting with "text.html.markdown" counts
    // too.
    return scopeName.starts_with("text.html.markdown");
}

std::string PreviewSource::localURL(const fs::path& file, const fs::path& documents) {
    return PreviewURL::urlForRelativePath(KRRelativePath(file, documents));
}

PreviewSource PreviewSource::forFile(FileInformation& file, const KRSyntaxDefinitionCollection* collection) {
    PreviewSource source;
    if (file.isShowingRemotePreview()) {
        source.remote = true;
        const std::optional<std::string> url = file.remotePreviewURL();
        source.remoteURL = url && !url->empty() ? *url : "about:blank";
        return source;
    }
    const std::optional<std::string> chosen = file.localPreviewPath();
    if (!chosen || chosen->empty()) {
        source.localFile = file.completeFilePath();
        // A grammar the user picked wins over the one guessed with collection; an empty stored
        // name counts as none.
        const std::optional<std::string> custom = file.customSyntaxScopeName();
        source.markdown =
            isMarkdownScope(custom && !custom->empty() ? *custom : file.syntaxScopeName(collection));
        return source;
    }
    const fs::path documents = FileInformation::documentsDirectory();
    // localFile is set even when the path turns out missing, so the path the user chose is still
    // reported.
    source.localFile = documents / *chosen;
    KRError error;
    const std::optional<fs::path> target = PreviewFolderAccess::resolve(documents, *chosen, &error);
    std::error_code ignored;
    source.localFileMissing = !target || !fs::is_regular_file(*target, ignored);
    if (!source.localFileMissing) {
        FileInformation chosenFile(source.localFile);
        source.markdown = isMarkdownScope(chosenFile.syntaxScopeName(collection));
    }
    return source;
}

} // namespace kr
