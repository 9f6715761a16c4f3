#include "cli/KRCommandContext.h"
#include "cli/KRCommands.h"
#include "document/KRTextDocument.h"
#include "files/FileInformation.h"
#include "files/KRFileOpenCheck.h"
#include "files/KRQuillomatDocument.h"
#include "foundation/KRPaths.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace kr::cli {

namespace fs = std::filesystem;

namespace {

// Keeps the decoded text the document hands over.
class KRTextCatcher : public KRQuillomatDocumentDelegate {
public:
    void didLoadString(KRQuillomatDocument&, std::u16string loaded) override { text = std::move(loaded); }
    std::optional<std::u16string> stringForSavingDocument(KRQuillomatDocument&) override {
        return std::nullopt;
    }
    std::u16string text;
};

} // namespace

// Prints FILE<TAB>text|binary<TAB>ENCODING<TAB>LINE ENDS<TAB>SCOPE<TAB>LINES per file, decoded as the
// editor decodes it when opened (a binary file is decoded as if the user chose to open it anyway).
int runInfoCommand(std::span<char* const> arguments) {
    std::vector<fs::path> files;
    std::vector<fs::path> bundleFolders;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        const bool takesValue = argument == "--bundles" || argument == "--root" || argument == "--resources";
        if (takesValue && index + 1 >= arguments.size()) {
            std::fprintf(stderr, "quillomat-cli info: %s needs a value\n", arguments[index]);
            return kExitUsage;
        }
        if (argument == "--bundles") {
            bundleFolders.emplace_back(arguments[++index]);
        } else if (argument == "--root") {
            KRPaths::setRoot(arguments[++index]);
        } else if (argument == "--resources") {
            KRPaths::setResourceFolder(arguments[++index]);
        } else if (argument.size() > 1 && argument.starts_with("-")) {
            std::fprintf(stderr, "quillomat-cli info: unknown option '%s'\n", arguments[index]);
            return kExitUsage;
        } else {
            files.emplace_back(std::string(argument));
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "quillomat-cli info: missing FILE\n");
        return kExitUsage;
    }

    KRSyntaxDefinitionCollection collection;
    collection.loadSyntaxDefinitions();
    for (const fs::path& folder : bundleFolders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            std::fprintf(stderr, "quillomat-cli: no bundle folder '%s'\n", folder.c_str());
            return kExitFailure;
        }
        collection.loadBundlesFromBasePath(folder);
    }

    int status = kExitSuccess;
    for (const fs::path& path : files) {
        // Nothing is read of a path that is no regular file, and the message says what it is.
        KRError refusal;
        if (!KRCheckFileForOpening(path, UINT64_MAX, &refusal)) {
            std::fprintf(stderr, "quillomat-cli: cannot read '%s': %s\n", path.c_str(),
                         refusal.description.c_str());
            status = kExitFailure;
            continue;
        }
        auto information = std::make_unique<FileInformation>(path);
        const bool binary = information->isBinary();
        const std::string scope = information->syntaxScopeName(&collection);
        KRQuillomatDocument document(std::move(information));
        KRTextCatcher catcher;
        document.setDelegate(&catcher);
        KRError error;
        if (!document.readFromURL(path, &error)) {
            std::fprintf(stderr, "quillomat-cli: cannot read '%s': %s\n", path.c_str(),
                         error.description.c_str());
            status = kExitFailure;
            continue;
        }
        // The editor keeps one line feed of its own after the text, so a text ending in a line end shows
        // an empty last line, and an empty file one line.
        KRTextDocument text;
        catcher.text.push_back(u'\n'); // within the room the reader left
        text.adoptText(std::move(catcher.text));
        const FileInformation& file = document.fileInfo();
        std::printf("%s\t%s\t%s\t%s\t%s\t%u\n", path.c_str(), binary ? "binary" : "text",
                    file.encodingName().c_str(), file.lineEndingName().c_str(), scope.c_str(),
                    text.lineCount());
    }
    return std::fflush(stdout) == 0 ? status : kExitFailure;
}

} // namespace kr::cli
