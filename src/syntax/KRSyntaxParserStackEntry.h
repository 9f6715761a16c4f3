#pragma once

#include "document/KRImmutableStack.h"
#include "syntax/KRSyntaxParserMatchResult.h"
#include "syntax/KRSyntaxRule.h"

#include <memory>

namespace kr {

class KRSyntaxNode;
class KRSyntaxParserStackEntry;

using KRSyntaxParserStackEntryRef = std::shared_ptr<const KRSyntaxParserStackEntry>;
// The parser's whole state between lines: one entry per open region above the grammar's root.
using KRSyntaxParserStack = KRImmutableStack<KRSyntaxParserStackEntryRef>;

// One open region of the parser: its rule (the grammar's root for the bottom entry; possibly an include,
// which answers for what it resolves to) and, only when the rule's end expression refers back to groups of
// the begin match, that match. openedOnEmptyText marks a region whose begin matched the empty text and in
// which the parser has consumed no text since (see KRSyntaxParser). Entries are immutable and shared by the
// stacks of consecutive lines.
class KRSyntaxParserStackEntry {
public:
    // syntaxNode is not owned: rules live as long as their collection, longer than any stack.
    explicit KRSyntaxParserStackEntry(KRSyntaxRule* syntaxNode,
                                      std::shared_ptr<const KRSyntaxParserMatchResult> matchResult = nullptr,
                                      bool openedOnEmptyText = false);

    KRSyntaxRule* syntaxNode() const { return syntaxNode_; }
    const std::shared_ptr<const KRSyntaxParserMatchResult>& matchResult() const { return matchResult_; }
    bool openedOnEmptyText() const { return openedOnEmptyText_; }

    // The same rule object and mark, and no begin match on either side, or the same one, or matches of the
    // same expression whose groups hold the same texts (so the end expressions built from them are the same).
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
};

} // namespace kr
