#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The "preview" URLs that name files of the documents folder: "preview:/" followed by the path relative
// to that folder, percent-escaped in UTF-8, and an optional query.
class PreviewURL {
public:
    static constexpr std::string_view scheme = "preview";

    // True exactly for URLs whose scheme is "preview" (in any case).
    static bool hasPreviewScheme(std::string_view url);

    // The URL of a path relative to the documents folder. Everything but letters, digits, "-", ".", "_",
    // "~", "/" and the apostrophe is escaped, so that ":", "?", "#", "@" and the like stay in the path.
    static std::string urlForRelativePath(std::string_view relativePath);

    // The URL's path without the leading "/", percent escapes decoded; none when the URL is not a
    // "preview" URL, has an authority part ("preview://host/..."), or holds a malformed escape or an
    // escaped zero byte.
    static std::optional<std::string> decodedPath(std::string_view url);

    // The decoded value of the first query parameter of that name, if any.
    static std::optional<std::string> queryParameter(std::string_view url, std::string_view name);

    // Percent escapes decoded; none for a malformed escape or a decoded zero byte.
    static std::optional<std::string> percentDecoded(std::string_view text);
};

} // namespace kr
