#pragma once

#include "syntax/KRScopeSelector.h"

#include <string>

namespace kr::test {

// A compact picture of a compiled selector for comparisons: alternatives joined by ", ", components by
// " - ", a chain as its quoted names, a group in parentheses with its chains joined by " | ". An empty
// chain shows as <empty>, an alternative without components as <none>.
inline std::string describeChain(const std::vector<std::string>& chain) {
    if (chain.empty()) return "<empty>";
    std::string text;
    for (const std::string& name : chain)
        text += (text.empty() ? "'" : " '") + name + "'";
    return text;
}

inline std::string describe(const KRScopeSelector& selector) {
    std::string text;
    for (const KRScopeSelectorOrPart& orPart : selector.scopeSelectorOrParts()) {
        if (!text.empty()) text += ", ";
        if (orPart.scopeSelectorComponents.empty()) text += "<none>";
        bool first = true;
        for (const KRScopeSelectorComponent& component : orPart.scopeSelectorComponents) {
            if (!first) text += " - ";
            first = false;
            if (!component.isGroup()) {
                text += describeChain(component.scopeSelectorAndParts);
                continue;
            }
            text += "(";
            bool firstInner = true;
            for (const KRScopeSelectorInnerOrPart& inner : *component.scopeSelectorInnerOrParts) {
                if (!firstInner) text += " | ";
                firstInner = false;
                text += describeChain(inner.scopeSelectorAndParts);
            }
            text += ")";
        }
    }
    return text;
}

} // namespace kr::test
