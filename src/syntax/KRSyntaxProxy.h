#pragma once

#include "syntax/KRSyntaxRule.h"

#include <atomic>
#include <string>

namespace kr {

class KRSyntaxDefinitionCollection;

class KRSyntaxNode;

// An include in a grammar: "#name" (a rule of the repositories around the include, else of the grammar's),
// "$self" (that grammar), "$base" (the grammar of the document being parsed, asked afresh every time),
// another grammar's scope name, or a rule of another grammar's repository ("source.js#expression"). It
// resolves on first use and keeps what it found; until then, and while it cannot be resolved, it answers
// none.
class KRSyntaxProxy : public KRSyntaxRule {
public:
    // repositoryScope: the innermost rule around the include whose repository "#name" looks in first (see
    // KRSyntaxNode::enclosingRepositoryScope); none for the grammar's own repository only.
    KRSyntaxProxy(std::string includeString, KRSyntaxNode* rootSyntaxNode,
                  KRSyntaxDefinitionCollection* syntaxDefinitionCollection,
                  KRSyntaxNode* repositoryScope = nullptr);

    KRSyntaxNode* node() override;
    std::string description() override;

    // The rule the include stands for (itself possibly an include), or none.
    KRSyntaxRule* proxiedObject();
    bool includeBase() const { return includeBase_.load(std::memory_order_relaxed); }
    const std::string& includeString() const { return includeString_; }
    KRSyntaxNode* rootSyntaxNode() const { return rootSyntaxNode_; }
    KRSyntaxDefinitionCollection* syntaxDefinitionCollection() const { return syntaxDefinitionCollection_; }

    // What "$base" stands for on this thread: the grammar a running parser was given, else the
    // collection's current base grammar. Each parser sets its own for the length of its run, so that
    // parsers of different documents on different threads never resolve it to each other's grammar.
    static KRSyntaxNode* currentBaseNode(const KRSyntaxDefinitionCollection* collection);
    class BaseScope {
    public:
        explicit BaseScope(KRSyntaxNode* base);
        ~BaseScope();
        BaseScope(const BaseScope&) = delete;
        BaseScope& operator=(const BaseScope&) = delete;

    private:
        KRSyntaxNode* previous_;
    };

private:
    // Not owned: the target lives in the same collection as this include.
    std::atomic<KRSyntaxRule*> proxiedObject_{nullptr};
    std::atomic<bool> includeBase_{false};
    KRSyntaxNode* rootSyntaxNode_;
    KRSyntaxDefinitionCollection* syntaxDefinitionCollection_;
    KRSyntaxNode* repositoryScope_;
    std::string includeString_;
};

} // namespace kr
