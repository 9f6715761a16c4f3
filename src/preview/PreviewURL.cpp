/*
 * Builds and parses "preview:" URLs by hand. urlForRelativePath() escapes every byte outside a
 * small set as upper-case "%XX". decodedPath() and queryParameter() check the scheme first, split
 * the text after "preview:" at "?" and "#", and decode with percentDecoded(). That decoder refuses
 * a malformed escape and any zero byte.
 */
#include "preview/PreviewURL.h"

#include <strings.h>

namespace kr {

namespace {

bool staysUnescaped(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/' || c == '\'';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The part of the URL after "preview:" and before the query or fragment, and the query.
std::string_view afterScheme(std::string_view url) {
    // Skips "preview:" unchecked. Every caller tests hasPreviewScheme() first, which guarantees
    // the colon is there.
    return url.substr(PreviewURL::scheme.size() + 1);
}

std::string_view pathPart(std::string_view url) {
    std::string_view rest = afterScheme(url);
    return rest.substr(0, rest.find_first_of("?#"));
}

std::string_view queryPart(std::string_view url) {
    std::string_view rest = afterScheme(url);
    const size_t question = rest.find('?');
    if (question == std::string_view::npos) return {};
    rest.remove_prefix(question + 1);
    return rest.substr(0, rest.find('#'));
}

} // namespace

bool PreviewURL::hasPreviewScheme(std::string_view url) {
    // The length check comes before indexing, so "preview" alone and "previewer:x" are both false.
    return url.size() > scheme.size() && url[scheme.size()] == ':' &&
           ::strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
}

std::string PreviewURL::urlForRelativePath(std::string_view relativePath) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url = "preview:/";
    url.reserve(url.size() + relativePath.size());
    for (const char c : relativePath) {
        // Escaping works per byte as unsigned, so the shifts give two hex digits: a space (0x20)
        // becomes "%20".
        const auto byte = static_cast<unsigned char>(c);
        if (staysUnescaped(byte)) {
            url += c;
        } else {
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 0xF];
        }
    }
    return url;
}

std::optional<std::string> PreviewURL::percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            // A literal zero byte is refused as well as an escaped one, so a result never holds
            // one.
            if (text[i] == '\0') return std::nullopt;
            result += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        // An escape cut short at the end, as in "%4", or with non-hex digits, as in "%zz", fails
        // the whole decode.
        if (high < 0 || low < 0) return std::nullopt;
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0') return std::nullopt;
        result += decoded;
        i += 2;
    }
    return result;
}

std::optional<std::string> PreviewURL::decodedPath(std::string_view url) {
    if (!hasPreviewScheme(url)) return std::nullopt;
    std::string_view path = pathPart(url);
    if (path.starts_with("//")) return std::nullopt;
    if (path.starts_with("/")) path.remove_prefix(1);
    return percentDecoded(path);
}

std::optional<std::string> PreviewURL::queryParameter(std::string_view url, std::string_view name) {
    if (!hasPreviewScheme(url)) return std::nullopt;
    std::string_view query = queryPart(url);
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const size_t equals = pair.find('=');
        // The name is compared undecoded. A parameter without "=" yields an empty string, and a
        // bad escape in the value yields none.
        if (pair.substr(0, equals) == name)
            return equals == std::string_view::npos ? std::string() : percentDecoded(pair.substr(equals + 1));
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

} // namespace kr
