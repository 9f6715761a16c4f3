#pragma once

#include "syntax/KRScopeSelectorInnerOrPart.h"

#include <optional>
#include <string>
#include <vector>

namespace kr {

// One operand of a selector alternative: either a descendant chain or a parenthesised group of
// alternatives, never both. A component built from a group has an empty chain.
struct KRScopeSelectorComponent {
    // The scope-name prefixes from outer to inner.
    std::vector<std::string> scopeSelectorAndParts;
    // Set only for a group; a group may hold no alternatives at all ("()").
    std::optional<std::vector<KRScopeSelectorInnerOrPart>> scopeSelectorInnerOrParts;

    bool isGroup() const { return scopeSelectorInnerOrParts.has_value(); }
    bool operator==(const KRScopeSelectorComponent&) const = default;
};

} // namespace kr
