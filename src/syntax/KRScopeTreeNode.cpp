/*
 * Builds and caches the per-path data of a document's scope tree. Children are found or made by
 * name, and a scope string holding several names descends one level per blank-separated name.
 * Attributes are resolved lazily from the root down: a node asks its parent while holding its own
 * lock and then caches the overlay, so one call on the deepest node fills the whole path. The
 * symbol-list preference is cached per node in the same way.
 */
#include "syntax/KRScopeTreeNode.h"

#include "syntax/KRSyntaxPreferences.h"
#include "syntax/KRSyntaxStyle.h"
#include "syntax/KRSyntaxTheme.h"

namespace kr {

KRScopeTreeNode::KRScopeTreeNode(KRScopeTreeNode* parent, std::vector<std::string> scope)
    : scope_(std::move(scope)), parent_(parent) {}

namespace {

// Calls visit with each blank-separated name of names, in order.
template <typename Visit>
void forEachName(std::string_view names, Visit visit) {
    // Runs of blanks and blanks at either end yield no empty names, so "a  b " visits only "a" and
    // "b". Only the space character separates; a tab stays inside a name.
    for (size_t start = 0; start < names.size();) {
        size_t end = names.find(' ', start);
        if (end == std::string_view::npos) end = names.size();
        if (end > start) visit(names.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

// Splits exactly as subnodesWithScopeName does, so the two counts agree, but no nodes are created.
uint32_t KRScopeTreeNode::levelsOfScopeName(std::string_view names) {
    uint32_t levels = 0;
    forEachName(names, [&](std::string_view) { ++levels; });
    return levels;
}

KRScopeTreeNode* KRScopeTreeNode::subnodesWithScopeName(std::string_view names, uint32_t& levels) {
    KRScopeTreeNode* node = this;
    levels = 0;
    forEachName(names, [&](std::string_view name) {
        node = node->subnodeWithScopePart(name);
        ++levels;
    });
    return node;
}

// The map's transparent comparator lets the lookup use the string_view without building a string.
// A new child's path is this node's path plus name.
KRScopeTreeNode* KRScopeTreeNode::subnodeWithScopePart(std::string_view name) {
    auto found = subNodes_.find(name);
    if (found != subNodes_.end()) return found->second.get();
    std::vector<std::string> scope = scope_;
    scope.emplace_back(name);
    auto node = std::make_unique<KRScopeTreeNode>(this, std::move(scope));
    KRScopeTreeNode* result = node.get();
    subNodes_.emplace(std::string(name), std::move(node));
    return result;
}

std::shared_ptr<const KRTextAttributes>
KRScopeTreeNode::attributedStringAttributesWithTheme(const KRSyntaxTheme& theme) {
    std::lock_guard lock(lock_);
    // A cached map is returned as it is, so a changed theme shows only after
    // clearAttributedStringAttributes.
    if (attributedStringAttributes_) return attributedStringAttributes_;
    std::shared_ptr<const KRTextAttributes> textAttributes = theme.attributedStringAttributes();
    // The root's empty path is never looked up, so the root takes the theme's own map.
    const KRSyntaxStyle* style = scope_.empty() ? nullptr : theme.bestStyleForScope(scope_);
    std::shared_ptr<const KRTextAttributes> own =
        style ? style->attributedStringAttributes() : textAttributes;
    if (!parent_) {
        // A style's map holds only what the style changes, so even the root lays it over the theme's.
        attributedStringAttributes_ =
            own == textAttributes
                ? own
                : std::make_shared<const KRTextAttributes>(textAttributes->overlaidWith(*own));
    } else {
        // This runs while this node's lock is held, which gives the child-before-parent lock
        // order.
        std::shared_ptr<const KRTextAttributes> inherited =
            parent_->attributedStringAttributesWithTheme(theme);
        attributedStringAttributes_ =
            inherited == own ? own : std::make_shared<const KRTextAttributes>(inherited->overlaidWith(*own));
    }
    return attributedStringAttributes_;
}

void KRScopeTreeNode::clearAttributedStringAttributes() {
    {
        std::lock_guard lock(lock_);
        attributedStringAttributes_.reset();
    }
    // Children's locks are taken without the parent's: only child before parent is allowed.
    for (auto& [name, node] : subNodes_)
        node->clearAttributedStringAttributes();
}

const KRSyntaxSymbolListPreference*
KRScopeTreeNode::symbolListPreference(const KRSyntaxPreferences& preferences) {
    std::lock_guard lock(lock_);
    // A separate flag is needed because a null result, meaning no preference for this path, is
    // cached too.
    if (!symbolListPreferenceDetermined_) {
        symbolListPreference_ = preferences.symbolListPreferenceForScope(scope_);
        symbolListPreferenceDetermined_ = true;
    }
    return symbolListPreference_;
}

bool KRScopeTreeNode::hasParent(const KRScopeTreeNode* node) const {
    // The walk starts at the parent, so a node is not its own ancestor, and a null node never
    // matches.
    for (const KRScopeTreeNode* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        if (ancestor == node) return true;
    return false;
}

// Example: {"source.c", "string.quoted"} gives "source.c string.quoted", and the root gives the
// empty string.
std::string KRScopeTreeNode::scopeString() const {
    std::string joined;
    for (const std::string& name : scope_) {
        if (!joined.empty()) joined += ' ';
        joined += name;
    }
    return joined;
}

} // namespace kr
