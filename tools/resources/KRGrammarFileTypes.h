#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kr {

// The file name extensions under which a shipped grammar is chosen. Many published grammars list none
// of their own (editors that use them keep the list elsewhere), so the bundle builder adds them from the
// table here, keyed by the grammar's catalogue name.
class KRGrammarFileTypes {
public:
    // The grammar's own list, then the catalogue name and aliases that are plain extensions, then the
    // table's entries for that name; in that order, without repeats (compared ignoring case). An
    // extension that the table gives to another grammar is left out, so that one grammar owns it.
    static std::vector<std::string> merged(const std::vector<std::string>& own, std::string_view name,
                                           const std::vector<std::string>& aliases);

    // The table's entries for one catalogue name (empty when it has none).
    static std::vector<std::string> knownExtensions(std::string_view name);
};

} // namespace kr
