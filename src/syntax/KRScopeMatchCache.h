#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kr {

// Remembers which candidate of a list matches a scope path best: a tree of maps keyed by scope name, one
// level per name of a path, each node holding one result slot per key. It only grows until cleared. Not
// locked: its owner holds its own lock around every use.
class KRScopeMatchCache {
public:
    // A remembered answer: once scored, the index of the best candidate, or none for no match.
    struct Slot {
        bool scored = false;
        std::optional<size_t> index;
    };

    KRScopeMatchCache();
    ~KRScopeMatchCache();
    KRScopeMatchCache(const KRScopeMatchCache&) = delete;
    KRScopeMatchCache& operator=(const KRScopeMatchCache&) = delete;

    // The slot of the path (outermost name first) under key, created unscored when missing.
    Slot& slotForScope(std::span<const std::string> scope, std::string_view key);

    void clear();

private:
    struct Node;
    std::unique_ptr<Node> root_;
};

} // namespace kr
