#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kr {

// Scope paths numbered as the nodes of a tree: a path is its parent path and one more scope name. The
// parser works out once per path what depends on the path alone (which injections apply) instead of at
// every region it opens or closes. Names are told apart by address: the caller passes names that stay
// where they are until it clears the table.
class KRScopePathTable {
public:
    using Id = uint32_t;
    static constexpr Id kEmptyPath = 0;

    KRScopePathTable();

    // The path of parent with scope added inside it; a name with blanks adds one scope per word.
    Id child(Id parent, const std::string& scope);
    // The scope names of a path, outermost first.
    void names(Id path, std::vector<std::string>& names) const;
    // The path without its innermost scope, and that scope (as passed to child); not for the empty path.
    Id parent(Id path) const { return nodes_[path].parent; }
    const std::string& scope(Id path) const { return *nodes_[path].scope; }
    size_t size() const { return nodes_.size(); }
    void clear();

private:
    struct Node {
        Id parent;
        const std::string* scope; // none for the empty path
    };
    struct Key {
        Id parent;
        const std::string* scope;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return (reinterpret_cast<uintptr_t>(key.scope) >> 3) * 0x9e3779b97f4a7c15ull ^ key.parent;
        }
    };
    std::vector<Node> nodes_;
    std::unordered_map<Key, Id, KeyHash> children_;
};

} // namespace kr
