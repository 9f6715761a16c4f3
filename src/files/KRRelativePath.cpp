/*
 * Computes a path relative to a base folder as text only, without touching the file system: both
 * paths are split into components, the shared leading components are counted, then one ".." is
 * written for each base component left over, followed by the file's remaining components. Symbolic
 * links and "." or ".." components inside the inputs are compared as plain text.
 */
#include "files/KRRelativePath.h"

#include <cstdlib>
#include <strings.h>
#include <vector>

namespace kr {

namespace {

std::vector<std::string> components(const std::filesystem::path& path) {
    std::string text = path.string();
    // Only the tilde is replaced, so "~/docs" becomes HOME followed by "/docs"; with HOME unset or
    // empty the "~" stays an ordinary component.
    if (text == "~" || text.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (home && *home) text.replace(0, 1, home);
    }
    std::vector<std::string> result;
    size_t start = 0;
    // The root is kept as its own "/" component, so an absolute path never shares a first
    // component with a relative one.
    if (text.starts_with('/')) {
        result.emplace_back("/");
        start = 1;
    }
    // Using <= lets the text after the last slash be taken: for "a/b", start reaches 2, find
    // fails, end becomes 3, "b" is kept, start becomes 4 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        // Empty components (doubled or trailing slashes) name nothing.
        if (end > start) result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

} // namespace

std::string KRRelativePath(const std::filesystem::path& file, const std::filesystem::path& base,
                           bool caseSensitive) {
    const std::vector<std::string> fileParts = components(file);
    const std::vector<std::string> baseParts = components(base);
    size_t common = 0;
    while (common < fileParts.size() && common < baseParts.size() &&
           (caseSensitive ? fileParts[common] == baseParts[common]
                          : ::strcasecmp(fileParts[common].c_str(), baseParts[common].c_str()) == 0)) {
        ++common;
    }
    // Example: file "/a/b/c" and base "/a/d" share "/" and "a", so common is 2 and the result is
    // "../b/c".
    std::string result;
    for (size_t i = common; i < baseParts.size(); ++i)
        result += result.empty() ? ".." : "/..";
    for (size_t i = common; i < fileParts.size(); ++i) {
        if (!result.empty()) result += '/';
        result += fileParts[i];
    }
    return result.empty() ? "." : result;
}

} // namespace kr
