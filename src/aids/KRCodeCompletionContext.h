#pragma once

#include "syntax/KRRegularExpression.h"
#include "syntax/KRScopeSelector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kr {

// Where completion applies and what it offers: a scope selector, an expression that recognises the
// partial word before the caret (group completionCaptureIndex holds it), and the names of the sets to
// offer, each a replacement template expanded against the expression's match ("$1Functions").
struct KRCodeCompletionContext {
    std::unique_ptr<KRScopeSelector> scopeSelector;
    std::unique_ptr<KRRegularExpression> pattern; // none when it did not compile: never applies
    std::vector<std::string> completionSetNames;
    uint32_t completionCaptureIndex = 0;
};

} // namespace kr
