#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Splits selector texts at the four separators of the selector notation. The separators are Oniguruma
// patterns (Ruby syntax, UTF-8), compiled once per process on first use and shared by all selectors; the
// whitespace around a separator belongs to it.
//
// The pieces are the texts between successive separators, in order. Empty pieces at the end are dropped
// (so a text of separators only gives none), an empty first piece is kept, an empty text gives none and a
// text without a separator gives itself. Oniguruma must only see well-formed UTF-8, so each ill-formed byte
// is first replaced by U+FFFD.
class KRScopeSelectorSplitter {
public:
    enum class Separator {
        alternatives,      // "\s*,\s*" between the alternatives of a selector
        exclusion,         // "\s*\B-\s*": a hyphen right after a word character belongs to a name
        descendant,        // "\s+" between the scope names of a descendant chain
        groupAlternatives, // "\s*\|\s*" between the alternatives inside parentheses
    };

    static std::vector<std::string> split(std::string_view text, Separator separator);
};

} // namespace kr
