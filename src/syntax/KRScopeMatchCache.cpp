/*
 * Walks from root_ down one node per scope name of a path, creating missing nodes on the way, and
 * looks up the key in the short slot list of the node it reaches. slotForScope therefore grows the
 * tree for every new path or key, and clear replaces the whole tree with an empty root.
 */
#include "syntax/KRScopeMatchCache.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kr {

struct KRScopeMatchCache::Node {
    std::map<std::string, std::unique_ptr<Node>, std::less<>> children;
    // Few keys share one tree, so a short list beats a map.
    std::vector<std::pair<std::string, Slot>> slots;
};

KRScopeMatchCache::KRScopeMatchCache() : root_(std::make_unique<Node>()) {}

KRScopeMatchCache::~KRScopeMatchCache() = default;

KRScopeMatchCache::Slot& KRScopeMatchCache::slotForScope(std::span<const std::string> scope,
                                                         std::string_view key) {
    Node* node = root_.get();
    for (const std::string& name : scope) {
        // The std::less<> comparator lets find take a string_view without building a string.
        auto child = node->children.find(std::string_view(name));
        if (child == node->children.end())
            child = node->children.emplace(name, std::make_unique<Node>()).first;
        node = child->second.get();
    }
    for (auto& [slotKey, slot] : node->slots)
        if (slotKey == key) return slot;
    // Growing this vector can invalidate references returned earlier for other keys at the same
    // node.
    return node->slots.emplace_back(std::string(key), Slot{}).second;
}

void KRScopeMatchCache::clear() {
    root_ = std::make_unique<Node>();
}

} // namespace kr
