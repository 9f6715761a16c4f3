#pragma once

#include "document/KRTextDocument.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kr::cli {

// Exit statuses of the commands.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1; // an unknown file, grammar or theme
inline constexpr int kExitUsage = 2;   // arguments the command does not accept

// What a file command was asked: FILE and the options given after it or before it.
struct KRCommandArguments {
    std::filesystem::path file;
    std::optional<std::string> scope;
    std::vector<std::filesystem::path> bundleFolders;
    std::optional<std::string> theme;
    std::optional<std::string> format;
};

// Reads a command's arguments: exactly one FILE, --scope SCOPE, any number of --bundles DIR and, when
// withRendering is set, --theme NAME and --format FORMAT; --root and --resources are accepted here too.
// Answers none and a one-line message for anything else.
std::optional<KRCommandArguments> parseCommandArguments(std::span<char* const> arguments, bool withRendering,
                                                        std::string* message);

// The engine as the application sets it up for one file: the collection loaded from the user's folder, the
// resource folder and the extra bundle folders, the file's text in a document, and its grammar.
class KRCommandContext {
public:
    KRCommandContext() = default;
    KRCommandContext(const KRCommandContext&) = delete;
    KRCommandContext& operator=(const KRCommandContext&) = delete;
    ~KRCommandContext();

    // Reads the file (UTF-8; malformed bytes become U+FFFD), loads the definitions and picks the grammar:
    // the one --scope names, else the one guessed from the file name, else "text.plain". False and a
    // one-line message when the file cannot be read or no grammar is found.
    bool load(const KRCommandArguments& arguments, std::string* message);

    // Highlights the whole document with the theme (none for commands that need no colours).
    KRDocumentHighlighter& highlightAll(std::shared_ptr<KRSyntaxTheme> theme);

    KRSyntaxDefinitionCollection& collection() { return collection_; }
    KRTextDocument& document() { return document_; }
    KRSyntaxNode* grammar() const { return grammar_; }

private:
    // Declared in this order so that the highlighter goes first and the collection last.
    KRSyntaxDefinitionCollection collection_;
    KRTextDocument document_;
    KRSyntaxNode* grammar_ = nullptr;
    std::unique_ptr<KRDocumentHighlighter> highlighter_;
};

} // namespace kr::cli
