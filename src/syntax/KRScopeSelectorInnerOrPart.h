#pragma once

#include <string>
#include <vector>

namespace kr {

// One alternative inside a parenthesised group of a selector: a descendant chain.
struct KRScopeSelectorInnerOrPart {
    // The scope-name prefixes from outer to inner.
    std::vector<std::string> scopeSelectorAndParts;

    bool operator==(const KRScopeSelectorInnerOrPart&) const = default;
};

} // namespace kr
