/*
 * Prints a highlighted file as runs of equal scopes, one output line per run. After the context
 * has loaded and highlighted the whole document, each line's scoped segments are laid over the
 * line's content. Neighbouring segments with the same scope tree node merge into one TokenRun, and
 * appendRun writes it, joining each node's scope path only once through a cache kept for the whole
 * command.
 */
#include "cli/KRCommandContext.h"
#include "cli/KRCommands.h"
#include "syntax/KRScopeTreeNode.h"

#include <cstdio>
#include <string>
#include <unordered_map>

namespace kr::cli {

namespace {

// One run of equal scope paths within a line's content.
struct TokenRun {
    // Offsets within the line's content, with the end exclusive and never past the content's
    // length.
    uint32_t start;
    uint32_t end;
    const KRScopeTreeNode* node;
};

// The scope paths already written, so that each is joined once.
using ScopeStrings = std::unordered_map<const KRScopeTreeNode*, std::string>;

void appendRun(std::string& out, uint32_t lineNumber, const TokenRun& run, ScopeStrings& scopeStrings) {
    out += std::to_string(lineNumber);
    out += '\t';
    out += std::to_string(run.start);
    out += '\t';
    out += std::to_string(run.end);
    out += '\t';
    // A node seen before reuses its cached string; only the first sighting of a node calls
    // scopeString.
    auto [known, inserted] = scopeStrings.try_emplace(run.node);
    if (inserted) known->second = run.node->scopeString();
    out += known->second;
    out += '\n';
}

} // namespace

// Prints LINE<TAB>START<TAB>END<TAB>SCOPES per run. A scope tree has one node per distinct path, so equal
// nodes mean equal paths.
int runTokensCommand(std::span<char* const> arguments) {
    std::string message;
    std::optional<KRCommandArguments> parsed = parseCommandArguments(arguments, false, &message);
    if (!parsed) {
        std::fprintf(stderr, "quillomat-cli tokens: %s\n", message.c_str());
        return kExitUsage;
    }
    KRCommandContext context;
    if (!context.load(*parsed, &message)) {
        std::fprintf(stderr, "quillomat-cli: %s\n", message.c_str());
        return kExitFailure;
    }
    KRDocumentHighlighter& highlighter = context.highlightAll(nullptr);
    KRTextDocument& document = context.document();

    std::string out;
    ScopeStrings scopeStrings;
    const uint32_t lineCount = document.lineCount();
    for (uint32_t lineNumber = 1; lineNumber <= lineCount; ++lineNumber) {
        const auto scopedLine = highlighter.highlightedLineIfAvailableWithNumber(lineNumber);
        const KRDocumentLineRef line = document.documentLineAtIndex(lineNumber - 1);
        // A line with no highlighted result available, or no document line at that index, prints
        // nothing.
        if (!scopedLine || !line) continue;
        const uint32_t content = line->length();
        std::optional<TokenRun> run;
        uint32_t start = 0;
        for (const KRScopedLineSegment& segment : scopedLine->lineSegments()) {
            // Segments also cover the line end, which is left out. With content 5 and segments of
            // 3, 4 and 2, the runs are 0–3 and 3–5, and the third segment is never read because
            // start is already 7.
            if (start >= content) break;
            const uint32_t end = std::min(start + segment.length, content);
            if (run && run->node == segment.scopeTreeNode) {
                run->end = end;
            } else {
                if (run) appendRun(out, lineNumber, *run, scopeStrings);
                run = TokenRun{start, end, segment.scopeTreeNode};
            }
            start += segment.length;
        }
        if (run) appendRun(out, lineNumber, *run, scopeStrings);
        // Writes out roughly every 64 KiB, so the output of a large file is never held whole in
        // memory.
        if (out.size() >= 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
}

} // namespace kr::cli
