#pragma once

#include "syntax/KRTextAttributes.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class KRSyntaxPreferences;
class KRSyntaxSymbolListPreference;
class KRSyntaxTheme;

// One distinct scope path of a document: the scope names from the outermost inwards. Nodes are made the
// first time their path occurs and live as long as their tree, so what is cached on a node is computed once
// per path. Children are added only under the owning highlighter's lock; cached values are read and filled
// under the node's own lock, which is taken before its parent's and before the theme's.
class KRScopeTreeNode {
public:
    KRScopeTreeNode(KRScopeTreeNode* parent, std::vector<std::string> scope);
    KRScopeTreeNode(const KRScopeTreeNode&) = delete;
    KRScopeTreeNode& operator=(const KRScopeTreeNode&) = delete;

    // The child for one more scope name, made on first request.
    KRScopeTreeNode* subnodeWithScopePart(std::string_view name);
    // A rule's scope name may hold several names separated by blanks ("variable.other.constant
    // entity.name.function"), each its own level of the path, as grammars of this format mean it. Descends
    // one level per name and answers the node reached; levels receives how many (0 for a blank name).
    KRScopeTreeNode* subnodesWithScopeName(std::string_view names, uint32_t& levels);
    // How many levels subnodesWithScopeName descends for names.
    static uint32_t levelsOfScopeName(std::string_view names);

    // The attributes of text in this scope: the parent's with those of the theme's best style for this
    // path laid over them. A node whose path and ancestors have no style shares the theme's own map.
    std::shared_ptr<const KRTextAttributes> attributedStringAttributesWithTheme(const KRSyntaxTheme& theme);
    // Drops the cached attributes of this node and of all its descendants.
    void clearAttributedStringAttributes();

    // The symbol-list preference that applies to this path, looked up once.
    const KRSyntaxSymbolListPreference* symbolListPreference(const KRSyntaxPreferences& preferences);

    // Whether node is a proper ancestor of this one.
    bool hasParent(const KRScopeTreeNode* node) const;
    // The scope names joined by single blanks.
    std::string scopeString() const;
    const std::vector<std::string>& scope() const { return scope_; }
    KRScopeTreeNode* parent() const { return parent_; }

private:
    std::map<std::string, std::unique_ptr<KRScopeTreeNode>, std::less<>> subNodes_;
    std::mutex lock_;
    std::shared_ptr<const KRTextAttributes> attributedStringAttributes_;
    bool symbolListPreferenceDetermined_ = false;
    const std::vector<std::string> scope_;
    KRScopeTreeNode* const parent_;
    const KRSyntaxSymbolListPreference* symbolListPreference_ = nullptr;
};

} // namespace kr
