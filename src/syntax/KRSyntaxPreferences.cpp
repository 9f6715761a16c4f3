/*
 * Loads symbol-list preferences from property-list files into an owned list and picks the one
 * whose selector scores best against a scope path. Loading and look-ups share one mutex, and each
 * load clears the scope cache, so an index remembered before a load is scored again.
 */
#include "syntax/KRSyntaxPreferences.h"

#include "foundation/KRPropertyListReader.h"

namespace kr {

namespace {
constexpr std::string_view kSymbolListKey = "symbolList";
} // namespace

void KRSyntaxPreferences::loadSyntaxPreference(const std::filesystem::path& path) {
    KRError error;
    const std::optional<KRValue> value = KRPropertyListReader::readFile(path, &error);
    if (!value) return;
    std::unique_ptr<KRSyntaxSymbolListPreference> preference =
        KRSyntaxSymbolListPreference::symbolListPreferenceWithValue(*value);
    if (!preference) return;
    // Reading and parsing the file happen outside the lock; only the append and the cache reset
    // must not overlap a look-up.
    std::lock_guard lock(lock_);
    symbolListPreferences_.push_back(std::move(preference));
    // Answers given before this preference existed may no longer be the best.
    scopeDictionary_.clear();
}

std::vector<const KRSyntaxSymbolListPreference*> KRSyntaxPreferences::symbolListPreferences() const {
    std::lock_guard lock(lock_);
    // The pointers stay valid when a later load reallocates the vector, because only the owning
    // unique_ptrs move.
    std::vector<const KRSyntaxSymbolListPreference*> result;
    result.reserve(symbolListPreferences_.size());
    for (const auto& preference : symbolListPreferences_)
        result.push_back(preference.get());
    return result;
}

const KRSyntaxSymbolListPreference*
KRSyntaxPreferences::symbolListPreferenceForScope(std::span<const std::string> scope) const {
    // The list only changes under the same lock that the look-up holds.
    return bestMatchForScope(scope, symbolListPreferences_, scopeDictionary_, kSymbolListKey);
}

bool KRSyntaxPreferences::symbolListPreference(const KRSyntaxSymbolListPreference& preference,
                                               std::span<const std::string> matchesScope) const {
    return scopeScorer_.scopeSelector(preference.scopeSelector(), matchesScope);
}

std::optional<size_t>
KRSyntaxPreferences::bestIndex(std::span<const std::string> scope, size_t count,
                               const std::function<const KRScopeSelector&(size_t)>& selectorAt) const {
    std::optional<size_t> best;
    // Starting at 0 with a strict comparison means a score of 0 or below never wins, and a tie
    // keeps the earlier index: scores 5, 7, 7 give index 1.
    double bestScore = 0;
    for (size_t i = 0; i < count; ++i) {
        const double score = scopeScorer_.scoreOfScopeSelector(selectorAt(i), scope);
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

} // namespace kr
