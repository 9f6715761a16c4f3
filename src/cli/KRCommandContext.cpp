/*
 * Shared setup of the command-line tools. parseCommandArguments turns a command's arguments into a
 * KRCommandArguments. KRCommandContext::load reads the file, loads the syntax definitions and
 * chooses the grammar. highlightAll builds a highlighter over the loaded document, so load must
 * succeed first. --root and --resources act on KRPaths while parsing, so they already count for
 * the loading that follows.
 */
#include "cli/KRCommandContext.h"

#include "files/KRFileOpenCheck.h"
#include "foundation/KRPaths.h"
#include "foundation/KRUTF8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace kr::cli {

namespace fs = std::filesystem;

namespace {

// The whole file, or none and the reason. Only a regular file is read: the descriptor is opened without
// waiting (a named pipe would wait for a writer for ever) and checked before the first read (a device such
// as /dev/zero never ends).
std::optional<std::string> readWholeFile(const fs::path& path, std::string* reason) {
    // A missing or unreadable file fails here, with the system's reason.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        *reason = std::strerror(errno);
        return std::nullopt;
    }
    KRError refusal;
    const std::optional<KRFileOpenCheck> check =
        KRCheckOpenedFileForOpening(descriptor, path, UINT64_MAX, &refusal);
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it. Only on failure is
    // it closed by hand.
    std::FILE* file = check ? ::fdopen(descriptor, "rb") : nullptr;
    if (!file) {
        *reason = check ? std::strerror(errno) : refusal.description;
        ::close(descriptor);
        return std::nullopt;
    }
    std::string bytes;
    // The checked size saves reallocations while appending. A file that grows meanwhile is still
    // read to its end.
    bytes.reserve(static_cast<size_t>(check->size));
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    // The loop stops both at end of file and on error; ferror tells them apart.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        *reason = "read error";
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<KRCommandArguments> parseCommandArguments(std::span<char* const> arguments, bool withRendering,
                                                        std::string* message) {
    KRCommandArguments result;
    bool haveFile = false;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        // --theme and --format take a value only with rendering. Without it they fall through to
        // the unknown-option branch.
        const bool takesValue = argument == "--scope" || argument == "--bundles" || argument == "--root" ||
                                argument == "--resources" ||
                                (withRendering && (argument == "--theme" || argument == "--format"));
        if (takesValue) {
            if (index + 1 >= arguments.size()) {
                *message = std::string(argument) + " needs a value";
                return std::nullopt;
            }
            // A repeated option overwrites the earlier value, except --bundles, whose folders
            // accumulate in order.
            const std::string value = arguments[++index];
            if (argument == "--scope") {
                result.scope = value;
            } else if (argument == "--bundles") {
                result.bundleFolders.emplace_back(value);
            } else if (argument == "--root") {
                KRPaths::setRoot(value);
            } else if (argument == "--resources") {
                KRPaths::setResourceFolder(value);
            } else if (argument == "--theme") {
                result.theme = value;
            } else if (value == "html" || value == "ansi") {
                result.format = value;
            } else {
                *message = "unknown format '" + value + "' (html or ansi)";
                return std::nullopt;
            }
        } else if (argument.size() > 1 && argument.starts_with("-")) {
            *message = "unknown option '" + std::string(argument) + "'";
            return std::nullopt;
        } else if (haveFile) {
            *message = "only one FILE, not also '" + std::string(argument) + "'";
            return std::nullopt;
        } else {
            result.file = std::string(argument);
            haveFile = true;
        }
    }
    if (!haveFile) {
        *message = "missing FILE";
        return std::nullopt;
    }
    return result;
}

KRCommandContext::~KRCommandContext() = default;

bool KRCommandContext::load(const KRCommandArguments& arguments, std::string* message) {
    std::string reason;
    // The file is read before any definition is loaded, so an unreadable file fails without that
    // work.
    std::optional<std::string> bytes = readWholeFile(arguments.file, &reason);
    if (!bytes) {
        *message = "cannot read '" + arguments.file.string() + "': " + reason;
        return false;
    }

    collection_.loadSyntaxDefinitions();
    for (const fs::path& folder : arguments.bundleFolders) {
        std::error_code error;
        // Folders are checked one at a time, so folders listed earlier are already loaded when a
        // later one is missing.
        if (!fs::is_directory(folder, error)) {
            *message = "no bundle folder '" + folder.string() + "'";
            return false;
        }
        collection_.loadBundlesFromBasePath(folder);
    }

    if (arguments.scope) {
        grammar_ = collection_.rootSyntaxNodeForScopeName(*arguments.scope);
        if (!grammar_) {
            *message = "unknown grammar '" + *arguments.scope + "'";
            return false;
        }
    } else {
        // As the application does: the guess from the file name, else plain text.
        grammar_ = collection_.guessSyntaxNodeForFile(arguments.file);
        if (!grammar_) grammar_ = collection_.rootSyntaxNodeForScopeName("text.plain");
        // Without an installed plain-text grammar there is no fallback, and load fails.
        if (!grammar_) {
            *message = "no grammar for '" + arguments.file.string() + "' (name one with --scope)";
            return false;
        }
    }

    // The bytes go before the document is built, and the document keeps the converted text's buffer: a
    // large file is never held three times over.
    std::u16string text = KRUTF8ToUTF16(*bytes);
    bytes.reset();
    document_.adoptText(std::move(text));
    return true;
}

KRDocumentHighlighter& KRCommandContext::highlightAll(std::shared_ptr<KRSyntaxTheme> theme) {
    // The old highlighter is destroyed before the new one is made, so two never exist at once over
    // the same document.
    highlighter_.reset();
    highlighter_ =
        std::make_unique<KRDocumentHighlighter>(document_, grammar_, std::move(theme), &collection_);
    highlighter_->highlightUpToNumberOfLines(0, 0);
    return *highlighter_;
}

} // namespace kr::cli
