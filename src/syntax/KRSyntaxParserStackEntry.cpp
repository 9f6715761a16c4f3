/*
 * Stack entries take their scope names from names built from the begin match when they have them,
 * else from the rule's node. Equality looks at rule identity, marks, scope names and the texts of
 * begin-match groups. stacksAreEqual applies it entry by entry from the top until both stacks
 * reach the same link, so shared tails cost nothing.
 */
#include "syntax/KRSyntaxParserStackEntry.h"

#include "foundation/KRLog.h"
#include "syntax/KRSyntaxNode.h"

#include <string>

namespace kr {

KRSyntaxParserStackEntry::KRSyntaxParserStackEntry(
    KRSyntaxRule* syntaxNode, std::shared_ptr<const KRSyntaxParserMatchResult> matchResult,
    bool openedOnEmptyText, bool beganAtLineEnd, std::shared_ptr<const KRSyntaxParserScopeNames> scopeNames)
    : syntaxNode_(syntaxNode), matchResult_(std::move(matchResult)), openedOnEmptyText_(openedOnEmptyText),
      beganAtLineEnd_(beganAtLineEnd), scopeNames_(std::move(scopeNames)) {}

namespace {
// A lasting empty value, so that name and contentName can return a reference when there is no
// node.
const std::optional<std::string> kNoScope;
}

const std::optional<std::string>& KRSyntaxParserStackEntry::name() const {
    if (scopeNames_) return scopeNames_->name;
    KRSyntaxNode* node = syntaxNode_ ? syntaxNode_->node() : nullptr;
    return node ? node->name() : kNoScope;
}

const std::optional<std::string>& KRSyntaxParserStackEntry::contentName() const {
    if (scopeNames_) return scopeNames_->contentName;
    KRSyntaxNode* node = syntaxNode_ ? syntaxNode_->node() : nullptr;
    return node ? node->contentName() : kNoScope;
}

// Makes a new entry rather than changing this one, because entries are shared by many stacks.
KRSyntaxParserStackEntryRef KRSyntaxParserStackEntry::withoutEmptyTextMark() const {
    return std::make_shared<const KRSyntaxParserStackEntry>(syntaxNode_, matchResult_, false, beganAtLineEnd_,
                                                            scopeNames_);
}

bool KRSyntaxParserStackEntry::isEqualToSyntaxParserStackEntry(const KRSyntaxParserStackEntry& other) const {
    if (syntaxNode_ != other.syntaxNode_ || openedOnEmptyText_ != other.openedOnEmptyText_ ||
        beganAtLineEnd_ != other.beganAtLineEnd_)
        return false;
    // Scope names match when they are the same object or both present with equal values; one
    // present and one absent differ.
    if (scopeNames_ != other.scopeNames_ &&
        (!scopeNames_ || !other.scopeNames_ || !(*scopeNames_ == *other.scopeNames_)))
        return false;
    const KRSyntaxParserMatchResult* a = matchResult_.get();
    const KRSyntaxParserMatchResult* b = other.matchResult_.get();
    // The same begin match object, or none on both sides.
    if (a == b) return true;
    if (!a || !b || a->expression() != b->expression()) return false;
    // Differing whole matches are logged with both lines before the entries count as unequal.
    if (a->group(0) != b->group(0)) {
        KRLog("targetA: %s targetB: %s", std::string(a->line()).c_str(), std::string(b->line()).c_str());
        return false;
    }
    // The whole match alone is not enough: a group inside a look-ahead lies outside it.
    return a->hasEqualGroups(*b);
}

KRSyntaxParserStack::Ref KRSyntaxParserStackEntry::initialStack(KRSyntaxNode* rootSyntaxNode) {
    // The root entry carries no begin match, marks or scope names.
    return KRSyntaxParserStack::emptyStack()->push(
        std::make_shared<const KRSyntaxParserStackEntry>(rootSyntaxNode));
}

bool KRSyntaxParserStackEntry::stacksAreEqual(const KRSyntaxParserStack::Ref& a,
                                              const KRSyntaxParserStack::Ref& b) {
    const KRSyntaxParserStack* x = a.get();
    const KRSyntaxParserStack* y = b.get();
    while (x != y) {
        // Meeting a missing or empty stack before the two walks reach the same link means the
        // depths differ; two distinct empty stack objects therefore count as unequal.
        if (!x || !y || x->isEmpty() || y->isEmpty()) return false;
        const KRSyntaxParserStackEntry* entryX = x->peek().get();
        const KRSyntaxParserStackEntry* entryY = y->peek().get();
        // Pointer equality spares the full comparison for entries that consecutive lines share.
        if (entryX != entryY && !entryX->isEqualToSyntaxParserStackEntry(*entryY)) return false;
        x = x->pop().get();
        y = y->pop().get();
    }
    return true;
}

} // namespace kr
