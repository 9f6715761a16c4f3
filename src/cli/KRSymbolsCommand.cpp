#include "cli/KRCommandContext.h"
#include "cli/KRCommands.h"
#include "foundation/KRUTF8.h"

#include <cstdio>
#include <string>

namespace kr::cli {

namespace {

// The symbol on one output line: backslash, tab, line feed and carriage return written as \\ \t \n \r.
std::string escapedSymbol(std::u16string_view symbol) {
    std::string result;
    for (char c : KRUTF16ToUTF8(symbol)) {
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

// Prints LINE<TAB>START<TAB>END<TAB>SYMBOL per item; START and END are UTF-16 offsets in the whole text
// (END exclusive), since a symbol may reach past its first line.
int runSymbolsCommand(std::span<char* const> arguments) {
    std::string message;
    std::optional<KRCommandArguments> parsed = parseCommandArguments(arguments, false, &message);
    if (!parsed) {
        std::fprintf(stderr, "quillomat-cli symbols: %s\n", message.c_str());
        return kExitUsage;
    }
    KRCommandContext context;
    if (!context.load(*parsed, &message)) {
        std::fprintf(stderr, "quillomat-cli: %s\n", message.c_str());
        return kExitFailure;
    }
    std::string out;
    for (const KRSymbolListItem& item : context.highlightAll(nullptr).symbolList()) {
        out += std::to_string(item.lineNumber);
        out += '\t';
        out += std::to_string(item.range.location);
        out += '\t';
        out += std::to_string(item.range.end());
        out += '\t';
        out += escapedSymbol(item.symbol);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
}

} // namespace kr::cli
