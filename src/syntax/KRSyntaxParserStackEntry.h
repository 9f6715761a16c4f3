#pragma once

#include "document/KRImmutableStack.h"
#include "syntax/KRSyntaxParserMatchResult.h"
#include "syntax/KRSyntaxRule.h"

#include <memory>
#include <optional>
#include <string>

namespace kr {

class KRSyntaxNode;
class KRSyntaxParserStackEntry;

// The scope names of a region whose rule builds them from its begin match ("meta.attribute.$1").
struct KRSyntaxParserScopeNames {
    std::optional<std::string> name, contentName;
    bool operator==(const KRSyntaxParserScopeNames&) const = default;
};

using KRSyntaxParserStackEntryRef = std::shared_ptr<const KRSyntaxParserStackEntry>;
// The parser's whole state between lines: one entry per open region above the grammar's root.
using KRSyntaxParserStack = KRImmutableStack<KRSyntaxParserStackEntryRef>;

// One open region of the parser: its rule (the grammar's root for the bottom entry; possibly an include,
// which answers for what it resolves to) and, only when the rule's end expression refers back to groups of
// the begin match, that match (end and while expressions alike). openedOnEmptyText marks a region whose
// begin matched the empty text and in which the parser has consumed no text since (see KRSyntaxParser);
// beganAtLineEnd one whose begin match took its line's end, where "\G" matches at the next line's start.
// Entries are immutable and shared by the stacks of consecutive lines.
class KRSyntaxParserStackEntry {
public:
    // syntaxNode is not owned: rules live as long as their collection, longer than any stack.
    explicit KRSyntaxParserStackEntry(KRSyntaxRule* syntaxNode,
                                      std::shared_ptr<const KRSyntaxParserMatchResult> matchResult = nullptr,
                                      bool openedOnEmptyText = false, bool beganAtLineEnd = false,
                                      std::shared_ptr<const KRSyntaxParserScopeNames> scopeNames = nullptr);

    KRSyntaxRule* syntaxNode() const { return syntaxNode_; }
    const std::shared_ptr<const KRSyntaxParserMatchResult>& matchResult() const { return matchResult_; }
    bool openedOnEmptyText() const { return openedOnEmptyText_; }
    bool beganAtLineEnd() const { return beganAtLineEnd_; }
    const std::shared_ptr<const KRSyntaxParserScopeNames>& scopeNames() const { return scopeNames_; }
    // The region's scopes: its own when its rule builds them from the begin match, else the rule's.
    const std::optional<std::string>& name() const;
    const std::optional<std::string>& contentName() const;
    // The same entry without the empty-text mark.
    std::shared_ptr<const KRSyntaxParserStackEntry> withoutEmptyTextMark() const;

    // The same rule object, marks and scope names, and no begin match on either side, or the same one, or
    // matches of the same expression whose groups hold the same texts (so the end expressions built from them
    // are the same).
    bool isEqualToSyntaxParserStackEntry(const KRSyntaxParserStackEntry& other) const;

    // The first stack of a document: the empty stack with the grammar's root on it.
    static KRSyntaxParserStack::Ref initialStack(KRSyntaxNode* rootSyntaxNode);
    // Two stacks are equal when they are the same object, or hold pairwise equal entries from the top
    // down; a missing stack equals only another missing one. Shared tails end the walk early.
    static bool stacksAreEqual(const KRSyntaxParserStack::Ref& a, const KRSyntaxParserStack::Ref& b);

private:
    KRSyntaxRule* syntaxNode_;
    std::shared_ptr<const KRSyntaxParserMatchResult> matchResult_;
    bool openedOnEmptyText_;
    bool beganAtLineEnd_;
    std::shared_ptr<const KRSyntaxParserScopeNames> scopeNames_;
};

} // namespace kr
