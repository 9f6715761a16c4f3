#pragma once

#include "preview/PreviewResponse.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The answers of the private "preview" scheme, through which the web preview loads files of the documents
// folder so that relative links between them work. The platform's scheme handler passes each request's
// URL here and delivers the response; nothing here knows a web view.
class PreviewURLProtocol {
public:
    static bool canInitWithRequest(std::string_view url);

    // The MIME type for a file-name extension (any case): our table, else the system's type registry
    // (/etc/mime.types); none when neither knows it.
    static std::optional<std::string> mimeTypeForPathExtension(std::string_view extension);

    // The answer for url, serving from the documents folder: the file's bytes with the type from the
    // "mimeType" query parameter, else from its extension, else "text/html". A URL naming anything outside
    // the folder (a ".." component, an absolute path, an escape that decodes to either, a link leading
    // out), a missing or unreadable file, a folder or a special file gets 404; each refusal is logged.
    static PreviewResponse responseForRequest(std::string_view url, const std::filesystem::path& documents);
    // The same, from FileInformation's documents folder.
    static PreviewResponse responseForRequest(std::string_view url);
};

} // namespace kr
