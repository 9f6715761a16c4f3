/*
 * Maps between what the preview's address field shows and what FileInformation stores. A
 * preview-scheme URL is shown as its folder plus the source file's name, and other URLs are shown
 * unchanged. Text typed in remote mode is completed into a full address when committed. Committing
 * stores either that address or a local path, and records which mode is showing.
 */
#include "preview/PreviewAddressField.h"

#include "files/FileInformation.h"
#include "preview/PreviewTemporaryFile.h"
#include "preview/PreviewURL.h"

#include <algorithm>
#include <cctype>

namespace kr {

namespace {

// "scheme://..." or one of the schemes written without slashes; "localhost:8080" has no scheme.
bool hasScheme(std::string_view text) {
    // "localhost:8080" passes the character checks but fails the final test: "8080" does not start
    // with "//", and "localhost" is not a listed scheme.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    const std::string_view scheme = text.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return false;
    // Scheme names are compared without case, so "Mailto:" counts.
    std::string lower(scheme);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.substr(colon + 1).starts_with("//") || lower == "about" || lower == "data" ||
           lower == "mailto" || lower == PreviewURL::scheme;
}

} // namespace

PreviewAddressField::Display PreviewAddressField::displayForURL(std::string_view url) {
    // The flag is true for shown-as-is URLs and false for preview ones.
    if (!PreviewURL::hasPreviewScheme(url)) return {std::string(url), true};
    const std::string path = PreviewURL::decodedPath(url).value_or("");
    const size_t slash = path.rfind('/');
    // The folder keeps its trailing slash, so "/a/b.html" gives "/a/" and "b.html". A path that
    // cannot be decoded is handled as an empty one.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return {folder + PreviewTemporaryFile::sourceNameForPreviewName(name), false};
}

std::string PreviewAddressField::remoteAddressForText(std::string_view text) {
    if (text.empty()) return "about:blank";
    if (hasScheme(text)) return std::string(text);
    return "http://" + std::string(text);
}

void PreviewAddressField::commitText(FileInformation& file, std::string_view text, bool remoteMode) {
    // Remote text is normalised before it is stored; local text is stored as typed.
    if (remoteMode) {
        file.setRemotePreviewURL(remoteAddressForText(text));
        file.setShowingRemotePreview(true);
    } else {
        file.setLocalPreviewPath(std::string(text));
        file.setShowingRemotePreview(false);
    }
}

} // namespace kr
