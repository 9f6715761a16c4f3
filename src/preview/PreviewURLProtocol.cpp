/*
 * Answers preview-scheme requests from the documents folder. responseForRequest decodes the URL's
 * path and has PreviewFolderAccess read the file. It then picks the response's MIME type: a usable
 * "mimeType" query value first, else the extension looked up in a built-in table and then in the
 * system registry, else text/html. The registry is parsed once, on first use, into a static table.
 * A failure at either step returns a default-constructed response with a log line, and nothing is
 * kept between requests.
 */
#include "preview/PreviewURLProtocol.h"

#include "files/FileInformation.h"
#include "foundation/KRLog.h"
#include "preview/PreviewFolderAccess.h"
#include "preview/PreviewURL.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kr {

namespace fs = std::filesystem;

namespace {

using TypeTable = std::map<std::string, std::string, std::less<>>;

// Lowercases byte by byte through unsigned char, so bytes above 0x7F never reach tolower as
// negative values; non-ASCII letters stay as they are.
std::string lowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Checked before the system registry, so these entries win over it; for example "php" is served as
// text/html whatever the registry lists for it.
const TypeTable& ownTypes() {
    static const TypeTable table = {
        {"html", "text/html"},      {"htm", "text/html"},
        {"php", "text/html"},       {"xhtml", "application/xhtml+xml"},
        {"png", "image/png"},       {"jpg", "image/jpeg"},
        {"gif", "image/gif"},       {"css", "text/css"},
        {"less", "text/css"},       {"js", "text/javascript"},
        {"xml", "application/xml"}, {"t2d", "application/xml"},
        {"svg", "image/svg+xml"},   {"txt", "text/plain"},
        {"mp3", "audio/mpeg"},      {"zip", "application/zip"},
    };
    return table;
}

// The system's registry: lines of "type extension..." with "#" comments, read once.
const TypeTable& systemTypes() {
    // Built by the lambda on first call. A missing or unreadable registry leaves the table empty,
    // so lookups fall through to none. emplace keeps the first type listed for an extension, and
    // extensions are lowercased to match the lookup key.
    static const TypeTable table = [] {
        TypeTable result;
        std::ifstream file("/etc/mime.types");
        std::string line;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream words(line);
            std::string type, extension;
            if (!(words >> type)) continue;
            while (words >> extension)
                result.emplace(lowercased(extension), type);
        }
        return result;
    }();
    return table;
}

// A type from a request may go into a header line: only printable ASCII, and it must name a subtype.
bool acceptableType(std::string_view type) {
    // For example "text/plain" passes, "plain" fails for lack of a slash, and a value carrying a
    // CR or LF fails on the control characters.
    return type.find('/') != std::string_view::npos &&
           std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string extensionOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    // Only the last dot of the file name counts: "a.tar.gz" gives "gz", while "README" and a
    // leading-dot name like ".profile" give an empty string.
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

} // namespace

bool PreviewURLProtocol::canInitWithRequest(std::string_view url) {
    return PreviewURL::hasPreviewScheme(url);
}

std::optional<std::string> PreviewURLProtocol::mimeTypeForPathExtension(std::string_view extension) {
    // The extension is matched case-insensitively: "PNG" and "png" both become the key "png".
    const std::string key = lowercased(extension);
    if (const auto own = ownTypes().find(key); own != ownTypes().end()) return own->second;
    KRLog("don't know mime type for %s - asking system", key.c_str());
    if (const auto system = systemTypes().find(key); system != systemTypes().end()) {
        KRLog("mime type for %s is %s", key.c_str(), system->second.c_str());
        return system->second;
    }
    KRLog("couldn't get mime type for %s", key.c_str());
    return std::nullopt;
}

PreviewResponse PreviewURLProtocol::responseForRequest(std::string_view url) {
    return responseForRequest(url, FileInformation::documentsDirectory());
}

PreviewResponse PreviewURLProtocol::responseForRequest(std::string_view url, const fs::path& documents) {
    const std::string shown(url);
    const std::optional<std::string> path = PreviewURL::decodedPath(url);
    if (!path) {
        KRLog("PreviewURLProtocol refused %s: not a path of the documents folder", shown.c_str());
        return {};
    }
    KRError error;
    std::optional<std::string> bytes = PreviewFolderAccess::readFile(documents, *path, &error);
    if (!bytes) {
        if (error.code == PreviewFolderAccess::outsideFolder)
            KRLog("PreviewURLProtocol refused %s: %s", shown.c_str(), error.description.c_str());
        else
            KRLog("PreviewURLProtocol startLoading - error reading file: %s %s", shown.c_str(),
                  error.description.c_str());
        return {};
    }
    PreviewResponse response;
    response.statusCode = 200;
    response.body = std::move(*bytes);
    const std::optional<std::string> requested = PreviewURL::queryParameter(url, "mimeType");
    // An empty mimeType parameter counts as absent and is dropped without a log line; a non-empty
    // one that fails acceptableType is logged, and the extension decides instead.
    if (requested && !requested->empty() && acceptableType(*requested)) {
        response.mimeType = *requested;
    } else {
        if (requested && !requested->empty())
            KRLog("PreviewURLProtocol ignored the mime type asked for by %s", shown.c_str());
        const std::string extension = extensionOf(*path);
        // No extension and an unknown one both end at text/html; for example "notes/README" gives
        // text/html and "site/style.LESS" gives text/css.
        response.mimeType =
            (extension.empty() ? std::nullopt : mimeTypeForPathExtension(extension)).value_or("text/html");
    }
    return response;
}

} // namespace kr
