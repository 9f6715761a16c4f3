#pragma once

#include "foundation/KRValue.h"
#include "syntax/KRRegularExpression.h"
#include "syntax/KRSyntaxNodeCapture.h"
#include "syntax/KRSyntaxRule.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class KRSyntaxDefinitionCollection;
class KRScopeSelector;

// Where a rule's nested rules matched on average, kept by the parser to guess where to look first.
struct KRAverageMatchDistance {
    float cumulativeAverage = 0;
    uint32_t valueCount = 0;
    bool operator==(const KRAverageMatchDistance&) const = default;
};

// Rules a grammar adds wherever its selector matches the scope path (its "injections", or a whole
// injection grammar): priority -1 ("L:") wins a tie with the context's own rules, 1 ("R:") and 0 lose it.
struct KRSyntaxInjection {
    std::shared_ptr<const KRScopeSelector> selector;
    int priority = 0;
    KRSyntaxRule* rule = nullptr; // owned by the grammar that holds the injection
};

// One rule of a grammar built from its dictionary: a match rule, a region rule (begin/end, or begin/while:
// a region that goes on at each following line's start as long as "while" matches there) or a container
// of nested rules. Nested rules and the repository are built, and expressions compiled, the first time
// they are asked for, each once under the rule's own lock; the rule tree is then shared by every thread.
class KRSyntaxNode : public KRSyntaxRule {
public:
    using Patterns = std::vector<KRSyntaxRuleRef>;
    using Repository = std::map<std::string, KRSyntaxRuleRef, std::less<>>;
    using Captures = std::vector<KRSyntaxNodeCapture>;
    using Injections = std::vector<KRSyntaxInjection>;

    // Takes the dictionary over; a none root makes this rule its own root (a grammar's root rule).
    // repositoryScope is the innermost rule around this one whose repository its "#name" includes see first.
    KRSyntaxNode(KRValue::Dictionary dictionary, KRSyntaxNode* rootSyntaxNode,
                 KRSyntaxDefinitionCollection* syntaxDefinitionCollection,
                 KRSyntaxNode* repositoryScope = nullptr);
    // The whole grammar behind a summary; none when it can no longer be read.
    using GrammarLoader = std::function<std::optional<KRValue::Dictionary>()>;
    // A grammar's root rule built from its summary (KRGrammarIndex::summaryOf), so that the grammar is
    // read whole only when used: the rules, repository and injections come from load the first time any of
    // them is asked for, under the rule's lock, so threads using the grammar first at once wait for one read.
    KRSyntaxNode(KRValue::Dictionary summary, KRSyntaxDefinitionCollection* syntaxDefinitionCollection,
                 GrammarLoader load);
    ~KRSyntaxNode() override;

    KRSyntaxNode* node() override { return this; }
    std::string description() override;

    // Nested rules in priority order; none when the dictionary had no "patterns".
    const Patterns* patterns();
    // Named rules; none when the dictionary had no "repository".
    const Repository* repository();
    // The compiled expressions; none when absent or when they do not compile.
    const KRRegularExpression* match();
    const KRRegularExpression* begin();

    const std::optional<std::string>& matchString() const { return matchString_; }
    const std::optional<std::string>& beginString() const { return beginString_; }
    const std::optional<std::string>& uuid() const { return uuid_; }
    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& contentName() const { return contentName_; }
    // The end expression's source; it may refer back to groups of the begin match.
    const std::optional<std::string>& end() const { return end_; }
    // The while expression's source; like "end", it may refer back to groups of the begin match.
    const std::optional<std::string>& whileString() const { return while_; }
    // A begin rule with "while": its region has no end within a line.
    bool isWhileRule() const { return while_ && beginString_; }
    // Whether name and contentName take text from the match that opens the rule ("$1").
    bool nameHasCaptures() const { return nameHasCaptures_; }
    bool contentNameHasCaptures() const { return contentNameHasCaptures_; }
    const std::optional<std::string>& scopeName() const { return scopeName_; }
    const std::vector<std::string>& fileTypes() const { return fileTypes_; }
    const Captures* captures() const { return captures_ ? &*captures_ : nullptr; }
    const Captures* beginCaptures() const { return beginCaptures_ ? &*beginCaptures_ : nullptr; }
    const Captures* endCaptures() const { return endCaptures_ ? &*endCaptures_ : nullptr; }
    const Captures* whileCaptures() const { return whileCaptures_ ? &*whileCaptures_ : nullptr; }
    // A grammar's own "injections", split into one entry per comma-separated selector, "L:" ones first;
    // built on first use. Its "injectionSelector" says where the whole grammar is injected, and "injectTo"
    // which grammars it is injected into.
    const Injections& injections();
    const std::optional<std::string>& injectionSelector() const { return injectionSelector_; }
    const std::vector<std::string>& injectTo() const { return injectTo_; }
    bool applyEndPatternLast() const { return applyEndPatternLast_; }

    // The compiled end expression, kept by the parser when it does not depend on the begin match.
    std::shared_ptr<const KRRegularExpression> endRegEx() const;
    void setEndRegEx(std::shared_ptr<const KRRegularExpression> expression);
    // The compiled while expression, kept like endRegEx.
    std::shared_ptr<const KRRegularExpression> whileRegEx() const;
    void setWhileRegEx(std::shared_ptr<const KRRegularExpression> expression);
    KRAverageMatchDistance averageMatchDistance() const;
    void setAverageMatchDistance(KRAverageMatchDistance distance);

    KRSyntaxNode* rootSyntaxNode() const { return rootSyntaxNode_; }
    // Where "#name" includes are looked up: the repositories of the enclosing rules that hold one, innermost
    // first, then the grammar's. A rule without begin or match that has a repository opens a new scope for
    // its own rules and repository; a begin or match rule's repository is not read, as in the reference
    // engine. enclosingRepositoryScope is the scope this rule was written in (none for a grammar's root).
    KRSyntaxNode* enclosingRepositoryScope() const { return enclosingRepositoryScope_; }
    KRSyntaxNode* repositoryScopeForNestedRules();
    KRSyntaxDefinitionCollection* syntaxDefinitionCollection() const { return syntaxDefinitionCollection_; }
    bool didParsePatterns() const { return didParsePatterns_.load(std::memory_order_acquire); }
    bool didParseRepository() const { return didParseRepository_.load(std::memory_order_acquire); }
    bool didCompileExpressions() const { return didCompileExpressions_.load(std::memory_order_acquire); }
    // False while a root built from a summary has not read its grammar yet.
    bool didLoadGrammar() const { return didLoadGrammar_.load(std::memory_order_acquire); }

    // Rewrites the first alternation of plain words that stands alone (at the start or after "(" or "(?:",
    // up to the end or ")") into a prefix tree: if|in|int becomes i(?:f|n(?:t)?). The rewritten
    // expression accepts exactly the same words with fewer alternatives to backtrack through.
    static std::string optimizePattern(std::string_view pattern);

    // Builds one rule from a pattern or repository entry: an include or a rule node.
    static KRSyntaxRuleRef makeRule(KRValue::Dictionary dictionary, KRSyntaxNode* rootSyntaxNode,
                                    KRSyntaxDefinitionCollection* syntaxDefinitionCollection,
                                    KRSyntaxNode* repositoryScope = nullptr);
    // A capture holding "patterns" becomes a rule of root's grammar.
    static std::optional<Captures>
    parseCaptures(const KRValue::Dictionary* dictionary, KRSyntaxNode* rootSyntaxNode = nullptr,
                  KRSyntaxDefinitionCollection* syntaxDefinitionCollection = nullptr,
                  KRSyntaxNode* repositoryScope = nullptr);
    // Adds the entries of one selector of injections ("L:a, R:b c") for rule.
    static void addInjections(Injections& injections, std::string_view selector, KRSyntaxRule* rule);

private:
    void parsePatterns();
    void parseRepository();
    void compileExpressions();
    void loadGrammar();

    std::atomic<bool> didParsePatterns_{false};
    std::atomic<bool> didParseRepository_{false};
    std::atomic<bool> didCompileExpressions_{false};
    std::atomic<bool> didLoadGrammar_{true};
    GrammarLoader loadGrammar_;
    KRSyntaxNode* rootSyntaxNode_;
    KRSyntaxDefinitionCollection* syntaxDefinitionCollection_;
    KRSyntaxNode* enclosingRepositoryScope_;
    bool opensRepositoryScope_ = false;
    std::unique_ptr<KRRegularExpression> match_;
    std::unique_ptr<KRRegularExpression> begin_;
    std::optional<std::string> matchString_;
    std::optional<std::string> beginString_;
    std::optional<KRValue::Array> rawPatternsArray_;
    std::optional<KRValue::Dictionary> rawRepositoryDictionary_;
    std::optional<std::string> uuid_, name_, contentName_, end_, while_, scopeName_, injectionSelector_;
    std::optional<Captures> captures_, beginCaptures_, endCaptures_, whileCaptures_;
    bool nameHasCaptures_ = false, contentNameHasCaptures_ = false;
    std::optional<KRValue::Dictionary> rawInjections_;
    std::atomic<bool> didParseInjections_{false};
    Injections injections_;
    std::vector<KRSyntaxRuleRef> injectionRules_;
    std::vector<std::string> injectTo_;
    std::optional<Repository> repository_;
    std::optional<Patterns> patterns_;
    std::vector<std::string> fileTypes_;
    mutable std::mutex endRegExMutex_;
    std::shared_ptr<const KRRegularExpression> endRegEx_, whileRegEx_;
    bool applyEndPatternLast_ = false;
    // The float's bits and the count in one word, so that parsers on several threads never tear it.
    std::atomic<uint64_t> averageMatchDistance_{0};
    std::recursive_mutex mutex_;
};

} // namespace kr
