#pragma once

#include "syntax/KRSyntaxParserStackEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

class KRSyntaxParser;

// What a parser reports, on the parsing thread. Scopes open and close properly nested, at positions in
// the line (UTF-16 code units from its start) that never decrease within a line; a position may lie in
// the line's delimiter. A scope may be none (a capture without a name).
class KRSyntaxParserDelegate {
public:
    virtual ~KRSyntaxParserDelegate() = default;

    // Once per run, with the scope name of the top entry's rule at the start and at the end.
    virtual void didStartParsingWithScope(KRSyntaxParser& parser,
                                          const std::optional<std::string>& scope) = 0;
    virtual void didEndParsingWithScope(KRSyntaxParser& parser, const std::optional<std::string>& scope) = 0;
    // Before each line, with its text as the data source gave it.
    virtual void didStartLine(KRSyntaxParser& parser, std::u16string_view line) = 0;
    virtual void didStartScope(KRSyntaxParser& parser, const std::optional<std::string>& scope,
                               uint32_t position) = 0;
    virtual void didEndScope(KRSyntaxParser& parser, const std::optional<std::string>& scope,
                             uint32_t position) = 0;
    // After each line, with the stack reached at its end: the stack to resume from at the next line.
    virtual void didEndLineWithStack(KRSyntaxParser& parser, const KRSyntaxParserStack::Ref& stack) = 0;
};

} // namespace kr
