#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kr {

// What the "preview" scheme answers for one request: the file's bytes with status 200 and their MIME
// type, or status 404 with no body when the request names nothing it may serve.
struct PreviewResponse {
    int statusCode = 404;
    std::string mimeType;
    std::string body;

    bool found() const { return statusCode == 200; }
    // The header fields of the answer; it must not be cached, since the files change while they are
    // previewed.
    std::vector<std::pair<std::string, std::string>> headerFields() const {
        if (!found()) return {{"Cache-Control", "no-cache"}};
        return {{"Cache-Control", "no-cache"},
                {"Content-Type", mimeType},
                {"Content-Length", std::to_string(body.size())}};
    }
};

} // namespace kr
