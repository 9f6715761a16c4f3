#pragma once

#include "document/KRRange.h"

#include <cstdint>
#include <string>

namespace kr {

class KRScopeTreeNode;

// One entry of a document's symbol list: the symbol as the list shows it, its 1-based line, the scope it
// was found in (owned by the highlighter's scope tree) and the text it came from.
struct KRSymbolListItem {
    std::u16string symbol;
    uint32_t lineNumber = 0;
    KRScopeTreeNode* scopeTreeNode = nullptr;
    KRRange range;
};

} // namespace kr
