/*
 * Interns scope paths: children_ maps a parent id and the address of a scope name to an id in
 * nodes_. Asking twice for the same child returns the same id. Node 0 is the empty path, which the
 * constructor and clear recreate.
 */
#include "syntax/KRScopePathTable.h"

#include "syntax/KRScopeSelector.h"

#include <algorithm>

namespace kr {

KRScopePathTable::KRScopePathTable() {
    clear();
}

KRScopePathTable::Id KRScopePathTable::child(Id parent, const std::string& scope) {
    // The new id is nodes_.size(), which is exactly the index of the node pushed next.
    auto [it, added] = children_.try_emplace(Key{parent, &scope}, Id(nodes_.size()));
    if (added) nodes_.push_back({parent, &scope});
    return it->second;
}

void KRScopePathTable::names(Id path, std::vector<std::string>& names) const {
    names.clear();
    for (Id id = path; id != kEmptyPath; id = nodes_[id].parent) {
        // Words in reverse, so that reversing the whole list puts them back in order.
        std::vector<std::string> words = KRScopeSelector::andSplitString(*nodes_[id].scope);
        for (auto word = words.rbegin(); word != words.rend(); ++word)
            names.push_back(std::move(*word));
    }
    std::reverse(names.begin(), names.end());
}

void KRScopePathTable::clear() {
    nodes_.assign(1, Node{kEmptyPath, nullptr});
    children_.clear();
}

} // namespace kr
