#pragma once

#include "syntax/KRScopeSelector.h"

#include <span>
#include <string>
#include <string_view>

namespace kr {

// Scores scope selectors against a scope path (the scope names from the outermost inwards). 0 means no
// match; a larger score a more specific match. Holds no state and may be used from any thread.
//
// A descendant chain s1…sm matches the path r1…rn when its elements are prefixes of path names in the
// same order, innermost first. Each step outwards makes a match 32 times less valuable, starting at 2^44
// for the innermost scope; an exact name is worth 16 units, a shorter prefix one unit less per dot it
// leaves unmatched. A prefix followed in the name by a letter or digit ends the search with 0.
class KRSyntaxScopeScorer {
public:
    // The best score of the selector's alternatives; an alternative with an exclusion that matches the
    // path scores nothing.
    double scoreOfScopeSelector(const KRScopeSelector& selector,
                                std::span<const std::string> referenceScope) const;
    // Whether the selector scores above 0.
    bool scopeSelector(const KRScopeSelector& selector, std::span<const std::string> matchesScope) const;

    // The same for a selector text and a path written as names joined by single blanks; two blanks in a
    // row give an empty name.
    double scoreOfScopeSelectorString(std::string_view selectorString,
                                      std::string_view referenceScopeString) const;
    bool scopeSelectorString(std::string_view selectorString, std::string_view matchesScopeString) const;

    // The score of one descendant chain; 0 for an empty chain or path and when an element finds no scope.
    // Negative for a name with more than 16 dots beyond its element, which callers count as no match.
    double scoreSearchArray(std::span<const std::string> searchArray,
                            std::span<const std::string> referenceScope) const;

    // Non-overlapping occurrences, searched from the left; an empty substring occurs nowhere.
    static size_t countOfSubstring(std::string_view substring, std::string_view inString);
};

} // namespace kr
