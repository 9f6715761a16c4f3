/*
 * Scores scope selectors against scope paths; the best alternative wins. Within an alternative,
 * the first component scores its descendant chain, and any later component that matches cancels
 * the alternative. The string variants parse the selector and split the path at blanks, then score
 * the same way. scoreSearchArray walks chain and path together from their innermost ends.
 */
#include "syntax/KRSyntaxScopeScorer.h"

#include "foundation/KRLog.h"

#include <algorithm>
#include <vector>

namespace kr {

namespace {

constexpr double kInnermostWeight = 17592186044416.0; // 2^44
constexpr double kStepOutwards = 0.03125;             // 1/32
constexpr double kExactNameUnits = 16.0;

// The C library's isalnum in the "C" locale: the lead byte of a multi-byte character is not
// alphanumeric, whatever locale the process has set.
bool isAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A trailing blank yields a final empty name, and an empty path gives one empty name rather than
// none.
std::vector<std::string> splitAtSingleBlanks(std::string_view path) {
    std::vector<std::string> names;
    for (size_t start = 0;;) {
        const size_t blank = path.find(' ', start);
        if (blank == std::string_view::npos) {
            names.emplace_back(path.substr(start));
            return names;
        }
        names.emplace_back(path.substr(start, blank - start));
        start = blank + 1;
    }
}

} // namespace

double KRSyntaxScopeScorer::scoreOfScopeSelector(const KRScopeSelector& selector,
                                                 std::span<const std::string> referenceScope) const {
    double score = 0;
    for (const KRScopeSelectorOrPart& orPart : selector.scopeSelectorOrParts()) {
        const std::vector<KRScopeSelectorComponent>& components = orPart.scopeSelectorComponents;
        // An alternative without components is logged and skipped, adding nothing to the score.
        if (components.empty()) {
            const std::string& text = selector.scopeSelectorString();
            KRLog("Error in scope string: '%.*s' - %lu is not a valid number of operands",
                  static_cast<int>(text.size()), text.data(), 0ul);
            continue;
        }
        // With one component there is nothing to exclude, so its chain alone decides.
        if (components.size() == 1) {
            score =
                std::max(score, scoreSearchArray(components.front().scopeSelectorAndParts, referenceScope));
            continue;
        }

        auto groupScore = [&](const std::vector<KRScopeSelectorInnerOrPart>& group) {
            double best = 0;
            for (const KRScopeSelectorInnerOrPart& inner : group)
                best = std::max(best, scoreSearchArray(inner.scopeSelectorAndParts, referenceScope));
            return best;
        };
        auto componentScore = [&](const KRScopeSelectorComponent& component) {
            return component.isGroup() ? groupScore(*component.scopeSelectorInnerOrParts)
                                       : scoreSearchArray(component.scopeSelectorAndParts, referenceScope);
        };
        // If any component after the first scores above 0, the whole alternative scores nothing. A
        // group component scores as its best inner alternative.
        const bool excluded =
            std::any_of(components.begin() + 1, components.end(),
                        [&](const KRScopeSelectorComponent& c) { return componentScore(c) > 0; });
        if (!excluded) score = std::max(score, componentScore(components.front()));
    }
    return score;
}

bool KRSyntaxScopeScorer::scopeSelector(const KRScopeSelector& selector,
                                        std::span<const std::string> matchesScope) const {
    return scoreOfScopeSelector(selector, matchesScope) > 0;
}

double KRSyntaxScopeScorer::scoreOfScopeSelectorString(std::string_view selectorString,
                                                       std::string_view referenceScopeString) const {
    const KRScopeSelector selector(selectorString);
    return scoreOfScopeSelector(selector, splitAtSingleBlanks(referenceScopeString));
}

bool KRSyntaxScopeScorer::scopeSelectorString(std::string_view selectorString,
                                              std::string_view matchesScopeString) const {
    return scoreOfScopeSelectorString(selectorString, matchesScopeString) > 0;
}

double KRSyntaxScopeScorer::scoreSearchArray(std::span<const std::string> searchArray,
                                             std::span<const std::string> referenceScope) const {
    size_t i = referenceScope.size(); // 1-based positions, innermost first
    size_t j = searchArray.size();
    if (i == 0 || j == 0) return 0;
    double weight = kInnermostWeight;
    double sum = 0;
    // A path name that matches nothing is skipped but still costs a step outwards, so a gap lowers
    // the weight of the next outer match.
    while (i >= 1 && j >= 1) {
        const std::string& name = referenceScope[i - 1];
        const std::string& prefix = searchArray[j - 1];
        if (name.starts_with(prefix)) {
            // 'string' must not match 'stringy', nor be tried against outer scopes after it.
            if (name.size() > prefix.size() && isAlphanumeric(name[prefix.size()])) return 0;
            // Path ["source.c","string.quoted"] with chain ["source","string"]: "string" matches
            // "string.quoted" for 16−1+0 = 15 units at 2^44; "source" matches "source.c" for 15
            // units at 2^39. The score is 15·2^44 + 15·2^39.
            const double units = kExactNameUnits - static_cast<double>(countOfSubstring(".", name)) +
                                 static_cast<double>(countOfSubstring(".", prefix));
            sum += units * weight;
            --j;
        }
        weight *= kStepOutwards;
        --i;
    }
    // Chain elements left unmatched mean the chain does not fit the path, so the score is 0
    // however much already matched.
    return j == 0 ? sum : 0;
}

size_t KRSyntaxScopeScorer::countOfSubstring(std::string_view substring, std::string_view inString) {
    if (substring.empty()) return 0;
    size_t count = 0;
    // Resuming after each whole match: "aa" occurs twice in "aaaa", not three times.
    for (size_t at = inString.find(substring); at != std::string_view::npos;
         at = inString.find(substring, at + substring.size()))
        ++count;
    return count;
}

} // namespace kr
