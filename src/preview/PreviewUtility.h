#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace kr {

// Markdown turned into HTML with Discount, for the preview and for copying or mailing a document as HTML.
class PreviewUtility {
public:
    // The program's short version string, written into generated pages.
    static std::string appVersion();

    // Converts the Markdown of input into output: the generated HTML alone (bodyOnly), or a whole page
    // with a viewport for phones, the document's "%" title block as its title and its style blocks in the
    // head. False when a file cannot be opened or the conversion fails.
    [[nodiscard]] static bool generateMarkdownPreviewWithInputFile(const std::filesystem::path& input,
                                                                   const std::filesystem::path& output,
                                                                   bool bodyOnly);
    // The same between open streams, which stay open.
    [[nodiscard]] static bool generateMarkdownPreview(std::FILE* input, std::FILE* output, bool bodyOnly);

    // The HTML body generated from a Markdown file, or none on failure. Made in memory: a fixed file name
    // in the shared temporary folder could be replaced by another user's link.
    static std::optional<std::string> generateHTMLFromMarkdownFile(const std::filesystem::path& input);
};

} // namespace kr
