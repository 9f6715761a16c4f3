#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The HTML page a Markdown file is previewed through: a sibling of the source named after it with
// "$$preview.html" appended, so that its relative links work and file lists hide it. A file of that name
// that exists already (a user's file, a link, another preview's page) is never replaced: the page then
// takes the next free name "<source>$$<n>$$preview.html". The page is removed by remove(), by the next
// generate() and when the object goes away, unless something else has taken its place meanwhile.
class PreviewTemporaryFile {
public:
    static constexpr std::string_view suffix = "$$preview.html";

    PreviewTemporaryFile();
    ~PreviewTemporaryFile();
    PreviewTemporaryFile(const PreviewTemporaryFile&) = delete;
    PreviewTemporaryFile& operator=(const PreviewTemporaryFile&) = delete;

    // Removes the previous page, then converts markdownSource into a new one; its path, or none when the
    // conversion fails or no name is free (nothing is left behind then).
    std::optional<std::filesystem::path> generate(const std::filesystem::path& markdownSource);
    // Removes the page if it is still the one written here.
    void remove();
    const std::optional<std::filesystem::path>& path() const { return path_; }

    // The name a page path was made from: "a.md" for "a.md$$preview.html" or "a.md$$2$$preview.html";
    // other names unchanged.
    static std::string sourceNameForPreviewName(std::string_view name);

    struct Identity;

private:
    std::optional<std::filesystem::path> path_;
    std::unique_ptr<Identity> written_; // what the page looked like when written, to tell it from a newcomer
};

} // namespace kr
