#pragma once

#include "aids/KRCodeCompletionEntry.h"

#include <memory>
#include <string>
#include <vector>

namespace kr {

class KRCodeCompletionSet;

// One candidate: an entry and the partial word before the caret that it completes (empty when the
// context matched no partial word).
struct KRCodeCompletionCandidate {
    const KRCodeCompletionEntry* entry = nullptr;
    std::u16string partialString;
};

// The candidates for one request, sorted case-insensitively. An entry offered by several contexts or
// sets appears once for each. The result keeps the sets it points into alive.
struct KRCodeCompletionResult {
    std::vector<KRCodeCompletionCandidate> codeCompletionEntries;
    std::vector<std::shared_ptr<const KRCodeCompletionSet>> sets;
};

} // namespace kr
