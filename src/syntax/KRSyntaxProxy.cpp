/*
 * Resolves a grammar include to the rule it names and caches the result in an atomic pointer, so
 * later calls skip the search. A "$base" include is never cached and follows the current thread's
 * base each time. node() counts nested resolutions per thread and stops at 64 levels. BaseScope
 * sets the thread's base and restores the previous one, so scopes nest like a stack.
 */
#include "syntax/KRSyntaxProxy.h"

#include "foundation/KRLog.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxNode.h"

namespace kr {

namespace {
// Includes that lead to each other ("#a" → "#b" → "#a") would otherwise resolve forever.
constexpr int kMaximumIncludeDepth = 64;
// Each node() call raises this before resolving and lowers it afterwards, so it only grows while
// includes chain into further includes.
thread_local int includeDepth = 0;
thread_local KRSyntaxNode* threadBase = nullptr;
} // namespace

KRSyntaxNode* KRSyntaxProxy::currentBaseNode(const KRSyntaxDefinitionCollection* collection) {
    if (threadBase) return threadBase;
    return collection ? collection->currentBaseNode() : nullptr;
}

// Saving the previous base lets scopes nest: leaving an inner scope restores the outer parser's
// base rather than none.
KRSyntaxProxy::BaseScope::BaseScope(KRSyntaxNode* base) : previous_(threadBase) {
    threadBase = base;
}

KRSyntaxProxy::BaseScope::~BaseScope() {
    threadBase = previous_;
}

KRSyntaxProxy::KRSyntaxProxy(std::string includeString, KRSyntaxNode* rootSyntaxNode,
                             KRSyntaxDefinitionCollection* syntaxDefinitionCollection,
                             KRSyntaxNode* repositoryScope)
    : rootSyntaxNode_(rootSyntaxNode), syntaxDefinitionCollection_(syntaxDefinitionCollection),
      repositoryScope_(repositoryScope), includeString_(std::move(includeString)) {}

KRSyntaxRule* KRSyntaxProxy::proxiedObject() {
    const auto currentBase = [this]() -> KRSyntaxRule* {
        return currentBaseNode(syntaxDefinitionCollection_);
    };
    // Checked before the cache because a "$base" include stores nothing in proxiedObject_.
    if (includeBase()) return currentBase();
    if (KRSyntaxRule* cached = proxiedObject_.load(std::memory_order_acquire)) return cached;

    KRSyntaxRule* found = nullptr;
    if (includeString_ == "$base") {
        includeBase_.store(true, std::memory_order_relaxed);
        return currentBase();
    } else if (!includeString_.empty() && includeString_[0] == '#') {
        const std::string_view name = std::string_view(includeString_).substr(1);
        // Walks outward from the innermost repository and stops at the first one holding the name.
        // The grammar root's repository is tried only when none of them does.
        for (KRSyntaxNode* scope = repositoryScope_; scope && !found;
             scope = scope->enclosingRepositoryScope()) {
            if (const auto* repository = scope->repository()) {
                auto it = repository->find(name);
                if (it != repository->end()) found = it->second.get();
            }
        }
        if (const auto* repository = found ? nullptr : rootSyntaxNode_->repository()) {
            auto it = repository->find(name);
            if (it != repository->end()) found = it->second.get();
        }
    } else if (includeString_ == "$self") {
        found = rootSyntaxNode_;
    } else if (syntaxDefinitionCollection_) {
        // The whole string is tried as a scope name first. Only when that fails is it split at a
        // '#' past its first character: "source.js#expression" looks up "expression" in grammar
        // "source.js".
        found = syntaxDefinitionCollection_->rootSyntaxNodeForScopeName(includeString_);
        const size_t hash = includeString_.find('#');
        if (!found && hash != std::string::npos && hash > 0) {
            KRSyntaxNode* grammar =
                syntaxDefinitionCollection_->rootSyntaxNodeForScopeName(includeString_.substr(0, hash));
            const auto* repository = grammar ? grammar->repository() : nullptr;
            if (repository) {
                auto it = repository->find(std::string_view(includeString_).substr(hash + 1));
                if (it != repository->end()) found = it->second.get();
            }
        }
    }
    // A failure is not stored, so every later call searches and logs again.
    if (!found) {
        KRLog("Warning: proxied object %s not found", includeString_.c_str());
        return nullptr;
    }
    proxiedObject_.store(found, std::memory_order_release);
    return found;
}

KRSyntaxNode* KRSyntaxProxy::node() {
    if (includeDepth >= kMaximumIncludeDepth) {
        KRLog("Warning: include %s leads back to itself", includeString_.c_str());
        return nullptr;
    }
    ++includeDepth;
    // The target may itself be an include whose node() comes back here, which is what the depth
    // counter counts.
    KRSyntaxRule* target = proxiedObject();
    KRSyntaxNode* result = target ? target->node() : nullptr;
    --includeDepth;
    return result;
}

std::string KRSyntaxProxy::description() {
    KRSyntaxNode* target = node();
    return "<KRSyntaxProxy: " + (target ? target->description() : std::string("(null)")) + ">";
}

} // namespace kr
