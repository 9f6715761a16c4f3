// Tokenizing real files with the shipped grammars, as the editor highlights them: each file is opened in a
// document and highlighted from the first line to the last. Prints one tab-separated row per file: name,
// lines, bytes, the first (cold) run in ms, the median of the warm runs in ms, lines per second and MB per
// second of the warm median. bench/tokenizer/compare.sh runs it beside the reference engine.
//
//   tokenize_files [--repeat N] SCOPE FILE [SCOPE FILE]...
//   tokenize_files --type SCOPE FILE     one character typed in the middle line, then taken back

#include "document/KRTextDocument.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "foundation/KRSettingsStore.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kr;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool readFile(const char* path, std::string& bytes) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return false;
    std::ostringstream text;
    text << stream.rdbuf();
    bytes = text.str();
    return true;
}

// The grammar named scope, with the file's text put into document; none (and a message) when either is
// missing. size receives the file's size in bytes.
KRSyntaxNode* openFile(KRSyntaxDefinitionCollection& collection, const char* scope, const char* path,
                       KRTextDocument& document, size_t& size) {
    KRSyntaxNode* grammar = collection.rootSyntaxNodeForScopeName(scope);
    std::string bytes;
    if (!grammar || !readFile(path, bytes)) {
        std::fprintf(stderr, "tokenize_files: cannot use %s with %s\n", path, scope);
        return nullptr;
    }
    size = bytes.size();
    document.setText(KRUTF8ToUTF16(KRSanitizedUTF8(bytes)));
    return grammar;
}

int tokenize(KRSyntaxDefinitionCollection& collection, const char* scope, const char* path, int repeat) {
    KRTextDocument document;
    size_t size = 0;
    KRSyntaxNode* grammar = openFile(collection, scope, path, document, size);
    if (!grammar) return 1;
    std::vector<double> warm;
    double cold = 0;
    for (int run = 0; run <= repeat; ++run) {
        const Clock::time_point start = Clock::now();
        KRDocumentHighlighter highlighter(document, grammar, nullptr, &collection);
        highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
        const double elapsed = millisecondsSince(start);
        if (run == 0)
            cold = elapsed;
        else
            warm.push_back(elapsed);
    }
    const double typical = median(warm);
    std::printf("%s\t%u\t%zu\t%.1f\t%.1f\t%.0f\t%.2f\n", fs::path(path).filename().c_str(),
                document.lineCount(), size, cold, typical, document.lineCount() / (typical / 1000),
                double(size) / (1024.0 * 1024.0) / (typical / 1000));
    return 0;
}

int type(KRSyntaxDefinitionCollection& collection, const char* scope, const char* path) {
    KRTextDocument document;
    size_t size = 0;
    KRSyntaxNode* grammar = openFile(collection, scope, path, document, size);
    if (!grammar) return 1;
    KRDocumentHighlighter highlighter(document, grammar, nullptr, &collection);
    highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
    // From the middle on, the first line of code (an assignment, not a comment), and a spot inside it.
    const auto isCode = [&](uint32_t line) {
        const KRDocumentLineRef documentLine = document.documentLineAtIndex(line);
        const std::u16string text =
            document.substringWithRange({documentLine->location(), documentLine->length()});
        const size_t first = text.find_first_not_of(u" \t");
        return first != std::u16string::npos && text[first] != u'/' && text[first] != u'*' &&
               text[first] != u'#' && text.find(u'=') != std::u16string::npos;
    };
    uint32_t index = document.lineCount() / 2;
    while (index + 1 < document.lineCount() && !isCode(index))
        ++index;
    const uint32_t location = document.locationOfDocumentLine(document.documentLineAtIndex(index).get()) +
                              document.documentLineAtIndex(index)->length() / 2;
    // Each keystroke types another letter, so the line's text is new each time, as in real typing: the
    // parser answers a text it has parsed before in the same state without searching. Taking the letter
    // back restores such a text and is not counted.
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<double> times;
    std::vector<double> lines;
    for (char16_t letter : letters) {
        document.insertString(std::u16string(1, letter), location);
        const Clock::time_point start = Clock::now();
        lines.push_back(highlighter.highlightUpToNumberOfLines(0, 0, nullptr));
        times.push_back(millisecondsSince(start) * 1000);
        document.deleteCharactersInRange({location, 1});
        highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
    }
    const KRDocumentLineRef line = document.documentLineAtIndex(index);
    const std::string text = KRUTF16ToUTF8(document.substringWithRange({line->location(), line->length()}));
    std::printf("typing in line %u of %u (%s: %s): %.0f lines parsed again, %.1f us median per keystroke\n",
                index + 1, document.lineCount(), fs::path(path).filename().c_str(), text.c_str(),
                median(lines), median(times));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    KRSetLogSink([](const std::string&) {});
    int repeat = 5;
    bool typing = false;
    int index = 1;
    for (; index < argc; ++index) {
        std::string option = argv[index];
        if (option == "--repeat" && index + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++index]));
        else if (option == "--type")
            typing = true;
        else
            break;
    }
    if (index >= argc || (argc - index) % 2 != 0) {
        std::fprintf(stderr, "usage: tokenize_files [--repeat N] [--type] SCOPE FILE [SCOPE FILE]...\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / ("quillomat-tokenize-" + std::to_string(getpid()));
    KRPaths::setRoot(root);
    KRSettingsStore settings(root / "settings.json");
    KRSyntaxDefinitionCollection collection(&settings);
    collection.loadSyntaxDefinitions();
    int status = 0;
    for (; index + 1 < argc; index += 2) {
        status |= typing ? type(collection, argv[index], argv[index + 1])
                         : tokenize(collection, argv[index], argv[index + 1], repeat);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
