/*
 * Converts Markdown to HTML with the Discount library, either as the body alone or as a full page
 * with head, title and style rules. All three entry points go through generateMarkdownPreview,
 * which takes one process-wide lock, compiles the input into a Discount document owned by a
 * unique_ptr and writes it out. The file-path and in-memory variants only open streams around it.
 * Write failures travel as bools through each step and are confirmed at the end by flushing and
 * checking the stream's error flag.
 */
#include "preview/PreviewUtility.h"

#include "foundation/KRLog.h"
#include "preview/PreviewPageParts.h"

extern "C" {
#include <mkdio.h>
}

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace kr {

namespace {

// Discount keeps tables of its own that it fills on first use; one conversion at a time.
std::mutex& discountLock() {
    // A function-local static, so the mutex exists before its first use whatever the order of
    // static initialisation.
    static std::mutex lock;
    return lock;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct DocumentCleaner {
    void operator()(MMIOT* document) const { mkd_cleanup(document); }
};
using Document = std::unique_ptr<MMIOT, DocumentCleaner>;

bool writeText(std::FILE* output, const char* text) {
    return std::fputs(text, output) >= 0;
}

bool writeBytes(std::string_view bytes, std::FILE* output) {
    // The empty check is needed: fwrite with a zero size returns 0, which would read as a failed
    // write.
    return bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, output) == 1;
}

// The generated HTML and a line feed (not mkd_generatehtml, which reports an empty document as a
// failure); for a page, in parts the web engine lays out only when they come near the screen.
bool writeBody(MMIOT* document, std::FILE* output, bool inParts) {
    char* html = nullptr;
    const int size = mkd_document(document, &html);
    if (size < 0) return false;
    const std::string_view body(html, static_cast<size_t>(size));
    const std::vector<PreviewPageParts::Part> parts =
        inParts ? PreviewPageParts::parts(body) : std::vector<PreviewPageParts::Part>{};
    // With splitting not asked for, or at most one part, the HTML is written unchanged plus a
    // newline. With several parts, each slice [begin, end) of the body is wrapped in its opening
    // and closing tag, with no trailing newline.
    if (parts.size() <= 1) return writeBytes(body, output) && std::fputc('\n', output) != EOF;
    for (const PreviewPageParts::Part& part : parts)
        if (!writeBytes(PreviewPageParts::openingTag(part), output) ||
            !writeBytes(body.substr(part.begin, part.end - part.begin), output) ||
            !writeBytes(PreviewPageParts::closingTag, output))
            return false;
    return true;
}

bool writePage(MMIOT* document, std::FILE* output) {
    const std::string generator =
        "  <meta name=\"GENERATOR\" content=\"Quillomat " + PreviewUtility::appVersion() + "\">\n";
    // The writes are chained with &&, so the first failure skips the rest and the result stays
    // false.
    bool written =
        writeText(output, "<!doctype html public \"-//W3C//DTD HTML 4.0 Transitional //EN\">\n"
                          "<html>\n<head>\n") &&
        writeText(output, generator.c_str()) &&
        writeText(output, "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
                          "  <meta name=\"viewport\" content=\"initial-scale=1.0, width=device-width\">\n"
                          "  <style type='text/css'>\n  body { font-family: Helvetica, sans-serif }\n") &&
        writeBytes(PreviewPageParts::styleRules, output) && writeText(output, "  </style>\n");
    // A missing or empty title writes no title element.
    if (char* title = mkd_doc_title(document); written && title && *title) {
        // This version of Discount answers EOF from mkd_generateline even when it wrote the line; a
        // failed write shows in the stream's error flag, checked at the end.
        written = writeText(output, "  <title>");
        if (written) mkd_generateline(title, static_cast<int>(std::strlen(title)), output, 0);
        written = written && writeText(output, "</title>\n");
    }
    return written && mkd_generatecss(document, output) != EOF && writeText(output, "</head>\n<body>\n") &&
           writeBody(document, output, true) && writeText(output, "</body>\n</html>\n");
}

} // namespace

std::string PreviewUtility::appVersion() {
    return QUILLOMAT_VERSION;
}

bool PreviewUtility::generateMarkdownPreview(std::FILE* input, std::FILE* output, bool bodyOnly) {
    std::lock_guard lock(discountLock());
    Document document(mkd_in(input, 0));
    // MKD_EXTRA_FOOTNOTE turns on footnote syntax. A failed read or compile returns false before
    // anything is written.
    if (!document || !mkd_compile(document.get(), MKD_EXTRA_FOOTNOTE)) return false;
    const bool written =
        bodyOnly ? writeBody(document.get(), output, false) : writePage(document.get(), output);
    // fflush pushes out buffered bytes so a late write failure still shows, and ferror catches
    // failures whose return value went unchecked.
    return written && std::fflush(output) == 0 && !std::ferror(output);
}

bool PreviewUtility::generateMarkdownPreviewWithInputFile(const std::filesystem::path& input,
                                                          const std::filesystem::path& output,
                                                          bool bodyOnly) {
    FileHandle in(std::fopen(input.c_str(), "rb"));
    if (!in) {
        KRLog("generateMarkdownPreview: cannot read %s: %s", input.c_str(), std::strerror(errno));
        return false;
    }
    FileHandle out(std::fopen(output.c_str(), "wb"));
    if (!out) {
        KRLog("generateMarkdownPreview: cannot write %s: %s", output.c_str(), std::strerror(errno));
        return false;
    }
    const bool converted = generateMarkdownPreview(in.get(), out.get(), bodyOnly);
    // fclose comes first in the && so it always runs on the released stream; with converted first,
    // a failed conversion would skip it and leak the stream. Its result counts because closing
    // writes the last buffered bytes.
    return std::fclose(out.release()) == 0 && converted;
}

std::optional<std::string> PreviewUtility::generateHTMLFromMarkdownFile(const std::filesystem::path& input) {
    FileHandle in(std::fopen(input.c_str(), "rb"));
    if (!in) return std::nullopt;
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream grows a malloc'd buffer that the caller must free; the Discount lock is taken
    // inside generateMarkdownPreview, not here.
    FileHandle out(::open_memstream(&buffer, &size));
    if (!out) return std::nullopt;
    const bool converted = generateMarkdownPreview(in.get(), out.get(), true);
    out.reset(); // closing sets buffer and size for the last time
    std::optional<std::string> html;
    // A failed conversion or a null buffer gives none. The buffer is freed in every case, and
    // free(nullptr) does nothing.
    if (converted && buffer) html.emplace(buffer, size);
    std::free(buffer);
    return html;
}

} // namespace kr
