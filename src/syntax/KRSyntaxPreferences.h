#pragma once

#include "syntax/KRScopeMatchCache.h"
#include "syntax/KRSyntaxScopeScorer.h"
#include "syntax/KRSyntaxSymbolListPreference.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// The bundles' preferences that concern the symbol list, in load order, and the answer to which of them
// applies to a scope path. Filled while the bundles load; preferences never change afterwards. Look-ups
// may come from any thread: the best-match cache is read and filled under the object's own lock.
class KRSyntaxPreferences {
public:
    // Reads one preference file and keeps it when it is a symbol-list preference. Unreadable files, files
    // without a name or scope and preferences of other kinds are skipped without a message.
    void loadSyntaxPreference(const std::filesystem::path& path);

    // The symbol-list preferences in load order; they live as long as this object.
    std::vector<const KRSyntaxSymbolListPreference*> symbolListPreferences() const;
    // The same list, under the name older callers use.
    std::vector<const KRSyntaxSymbolListPreference*> items() const { return symbolListPreferences(); }

    // The preference whose selector scores best against the scope path (outermost name first), the one
    // loaded first winning equal scores; none when no selector scores above 0. A path is scored once, and
    // again only after another preference has been loaded.
    const KRSyntaxSymbolListPreference*
    symbolListPreferenceForScope(std::span<const std::string> scope) const;

    // The general look-up behind it: the best of preferenceArray, a random-access list of pointers (plain
    // or owning) to objects with a scopeSelector(), remembered in cacheDictionary under dictionaryKey. The
    // caller keeps the list unchanged while it uses the cache with that key.
    template <typename Candidates>
    auto bestMatchForScope(std::span<const std::string> scope, const Candidates& preferenceArray,
                           KRScopeMatchCache& cacheDictionary, std::string_view dictionaryKey) const
        -> decltype(&*preferenceArray[0]);

    // Whether the preference's selector scores above 0 against the scope path.
    bool symbolListPreference(const KRSyntaxSymbolListPreference& preference,
                              std::span<const std::string> matchesScope) const;

    const KRSyntaxScopeScorer& scopeScorer() const { return scopeScorer_; }

private:
    // The index of the first candidate whose score beats 0 and every earlier score.
    std::optional<size_t> bestIndex(std::span<const std::string> scope, size_t count,
                                    const std::function<const KRScopeSelector&(size_t)>& selectorAt) const;

    const KRSyntaxScopeScorer scopeScorer_{};
    mutable std::mutex lock_;
    mutable KRScopeMatchCache scopeDictionary_;
    std::vector<std::unique_ptr<const KRSyntaxSymbolListPreference>> symbolListPreferences_;
};

template <typename Candidates>
auto KRSyntaxPreferences::bestMatchForScope(std::span<const std::string> scope,
                                            const Candidates& preferenceArray,
                                            KRScopeMatchCache& cacheDictionary,
                                            std::string_view dictionaryKey) const
    -> decltype(&*preferenceArray[0]) {
    using Result = decltype(&*preferenceArray[0]);
    std::lock_guard lock(lock_);
    const size_t count = std::size(preferenceArray);
    KRScopeMatchCache::Slot& slot = cacheDictionary.slotForScope(scope, dictionaryKey);
    // A remembered index beyond the list means the caller broke its promise; score afresh rather than
    // answer with something that is not there.
    if (!slot.scored || (slot.index && *slot.index >= count)) {
        slot.index = bestIndex(scope, count, [&](size_t i) -> const KRScopeSelector& {
            return preferenceArray[i]->scopeSelector();
        });
        slot.scored = true;
    }
    return slot.index ? Result(&*preferenceArray[*slot.index]) : Result(nullptr);
}

} // namespace kr
