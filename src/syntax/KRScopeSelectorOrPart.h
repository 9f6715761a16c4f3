#pragma once

#include "syntax/KRScopeSelectorComponent.h"

#include <vector>

namespace kr {

// One comma-separated alternative of a selector. The first component is the positive part, every further
// one an exclusion. An alternative without components came from an empty piece and never matches.
struct KRScopeSelectorOrPart {
    std::vector<KRScopeSelectorComponent> scopeSelectorComponents;

    bool operator==(const KRScopeSelectorOrPart&) const = default;
};

} // namespace kr
