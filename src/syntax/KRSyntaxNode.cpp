/*
 * Builds one rule of a grammar from its property-list dictionary, making the costly parts only on
 * first use. The constructor keeps strings, file types, captures and the raw patterns, repository
 * and injections. patterns(), repository() and injections() turn those raw entries into child
 * rules through makeRule under mutex_, each with an atomic flag so later calls skip the lock;
 * match() and begin() compile their expressions the same way, after optimizePattern rewrites a
 * plain word alternation as a prefix tree. A root built from an index summary holds a loader that
 * loadGrammar runs once, under the same mutex, before any raw rules are parsed. The end and while
 * expressions and the match-distance statistic have their own synchronisation.
 */
#include "syntax/KRSyntaxNode.h"

#include "foundation/KRLog.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRScopeNameCaptures.h"
#include "syntax/KRScopeSelector.h"
#include "syntax/KRSyntaxProxy.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

namespace kr {

namespace {

const KRValue* lookup(const KRValue::Dictionary& dictionary, std::string_view key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// A value that is present but not a string is treated like a missing key.
std::optional<std::string> textFor(const KRValue::Dictionary& dictionary, std::string_view key) {
    const KRValue* value = lookup(dictionary, key);
    if (!value || !value->isString()) return std::nullopt;
    return *value->asString();
}

// Only a value whose asInteger is 1 disables; a missing key or disabled = 0 keeps the rule.
bool isDisabled(const KRValue::Dictionary& dictionary) {
    const KRValue* value = lookup(dictionary, "disabled");
    return value && value->asInteger() == 1;
}

// The leading integer of a capture key, read as a scanner reads one: white space, sign, digits.
std::optional<int64_t> leadingInteger(std::string_view key) {
    // " 12" gives 12, "-3x" gives -3, and "name" gives none.
    size_t i = 0;
    while (i < key.size() && std::isspace(static_cast<unsigned char>(key[i])))
        ++i;
    bool negative = false;
    if (i < key.size() && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
    if (i >= key.size() || !std::isdigit(static_cast<unsigned char>(key[i]))) return std::nullopt;
    int64_t value = 0;
    for (; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])); ++i) {
        // Clamping keeps long digit runs from overflowing: "99999999999" gives 2147483647.
        value = std::min<int64_t>(value * 10 + (key[i] - '0'), INT32_MAX); // clamped; no group is that high
    }
    return negative ? -value : value;
}

// Prefix tree of the words of an alternation. Keys are code points ordered as their UTF-16 code units
// would be, so the written alternatives come in the order of the words sorted by UTF-16 code units; a
// character outside the Basic Multilingual Plane is never split into its surrogate halves.
constexpr char32_t kEndMark = U'|';

// Code points below U+10000 keep their value in the upper 16 bits; others become high and low
// surrogates. U+1F600 gives 0xD83DDE00, below U+E000's 0xE0000000, so it sorts before U+E000 as
// UTF-16 does.
struct Utf16Order {
    static uint64_t key(char32_t c) {
        if (c < 0x10000) return uint64_t(c) << 16;
        c -= 0x10000;
        return (uint64_t(0xD800 + (c >> 10)) << 16) | (0xDC00 + (c & 0x3FF));
    }
    bool operator()(char32_t a, char32_t b) const { return key(a) < key(b); }
};

// Each child is keyed by the next code point. A kEndMark child marks that a word ends there; '|'
// can never occur inside a word because the words come from splitting on it.
struct PrefixTree {
    std::map<char32_t, PrefixTree, Utf16Order> children;
};

// Writes the alternation back from the tree. For "for|foreach|format" the path f-o-r has a single
// child each and is written plainly. At "r" the children are 'e', 'm' and the end mark, which is
// 0x7C and sorts last. They become the group "(?:each|mat)", and the end mark adds "?":
// "for(?:each|mat)?".
void rebuildPattern(std::string& out, const PrefixTree& tree) {
    const auto& children = tree.children;
    if (children.empty()) return;
    if (children.size() == 1) {
        const auto& [key, subtree] = *children.begin();
        if (key == kEndMark) return;
        KRAppendUTF8(out, key);
        rebuildPattern(out, subtree);
        return;
    }
    // The top level is not wrapped, because the rewritten text replaces a group that already sits
    // between "(" or "(?:" and ")", or between the pattern's ends.
    const bool grouped = !out.empty();
    if (grouped) out += "(?:";
    bool optional = false;
    bool first = true;
    for (const auto& [key, subtree] : children) {
        if (key == kEndMark) {
            optional = true;
            continue;
        }
        if (!first) out += '|';
        first = false;
        KRAppendUTF8(out, key);
        rebuildPattern(out, subtree);
    }
    if (grouped) {
        out += ')';
        if (optional) out += '?';
    }
}

// Compiled once. Group 2 is an alternation of at least two words made of letters, digits, '_' and
// '-'. It must fill the whole pattern or sit directly inside "(" or "(?:" and end at ")" or the
// pattern's end.
const KRRegularExpression* alternationFinder() {
    static const std::unique_ptr<KRRegularExpression> finder = KRRegularExpression::compile(
        R"((^|\(|\(\?:)([[:alnum:]_\-]+(\|[[:alnum:]_\-]+)+)($|\)))", KRRegexOptionSingleLine);
    return finder.get();
}

} // namespace

KRSyntaxNode::KRSyntaxNode(KRValue::Dictionary dictionary, KRSyntaxNode* rootSyntaxNode,
                           KRSyntaxDefinitionCollection* syntaxDefinitionCollection,
                           KRSyntaxNode* repositoryScope)
    : rootSyntaxNode_(rootSyntaxNode ? rootSyntaxNode : this),
      syntaxDefinitionCollection_(syntaxDefinitionCollection), enclosingRepositoryScope_(repositoryScope) {
    matchString_ = textFor(dictionary, "match");
    beginString_ = textFor(dictionary, "begin");
    name_ = textFor(dictionary, "name");
    contentName_ = textFor(dictionary, "contentName");
    end_ = textFor(dictionary, "end");
    while_ = textFor(dictionary, "while");
    injectionSelector_ = textFor(dictionary, "injectionSelector");
    // Computed once so that scoping a match need not scan the names for capture references.
    nameHasCaptures_ = name_ && KRScopeNameCaptures::containsReference(*name_);
    contentNameHasCaptures_ = contentName_ && KRScopeNameCaptures::containsReference(*contentName_);
    scopeName_ = textFor(dictionary, "scopeName");
    uuid_ = textFor(dictionary, "uuid");
    // Only string elements are kept, and a key that is not an array leaves the list empty.
    for (auto [key, list] : {std::pair{"fileTypes", &fileTypes_}, std::pair{"injectTo", &injectTo_}}) {
        if (const KRValue* types = lookup(dictionary, key); types && types->isArray()) {
            for (const auto& type : *types->asArray()) {
                if (const auto* text = type.asString()) list->push_back(*text);
            }
        }
    }
    if (auto it = dictionary.find("patterns"); it != dictionary.end() && it->second.isArray()) {
        // The dictionary is owned by value, so the patterns array moves out without a copy.
        rawPatternsArray_ = std::move(*it->second.asMutableArray());
    }
    // Decided before the captures are parsed, because capturesFor uses
    // repositoryScopeForNestedRules. It must also be decided before the repository is moved out
    // further down.
    opensRepositoryScope_ = !matchString_ && !beginString_ && lookup(dictionary, "repository") &&
                            lookup(dictionary, "repository")->isDictionary();
    const auto capturesFor = [&](std::string_view key) {
        const KRValue* value = lookup(dictionary, key);
        // A missing key, or one that is not a dictionary, gives a null dictionary and so no
        // captures.
        return parseCaptures(value ? value->asDictionary() : nullptr, rootSyntaxNode_,
                             syntaxDefinitionCollection_, repositoryScopeForNestedRules());
    };
    captures_ = capturesFor("captures");
    beginCaptures_ = capturesFor("beginCaptures");
    endCaptures_ = capturesFor("endCaptures");
    whileCaptures_ = capturesFor("whileCaptures");
    if (auto it = dictionary.find("injections"); it != dictionary.end() && it->second.isDictionary()) {
        rawInjections_ = std::move(*it->second.asMutableDictionary());
    }
    if (auto it = dictionary.find("repository"); it != dictionary.end() && it->second.isDictionary()) {
        rawRepositoryDictionary_ = std::move(*it->second.asMutableDictionary());
    }
    if (auto it = dictionary.find("applyEndPatternLast"); it != dictionary.end()) {
        // A value that is not a boolean counts as false.
        applyEndPatternLast_ = it->second.asBool().value_or(false);
    }
}

KRSyntaxNode::KRSyntaxNode(KRValue::Dictionary summary,
                           KRSyntaxDefinitionCollection* syntaxDefinitionCollection, GrammarLoader load)
    : KRSyntaxNode(std::move(summary), nullptr, syntaxDefinitionCollection) {
    if (!load) return;
    loadGrammar_ = std::move(load);
    // Clearing the flag makes the first parse of patterns, repository or injections call
    // loadGrammar, which runs the loader.
    didLoadGrammar_.store(false, std::memory_order_release);
}

KRSyntaxNode::~KRSyntaxNode() = default;

void KRSyntaxNode::loadGrammar() {
    // Under mutex_, before anything built from the rules: the summary held them as empty placeholders.
    if (didLoadGrammar_.load(std::memory_order_relaxed)) return;
    // The loader is moved out and the member cleared, so it runs at most once and its captured
    // summary and path are freed.
    GrammarLoader load = std::move(loadGrammar_);
    loadGrammar_ = nullptr;
    // When the loader answers none, the summary's raw fields stay. The flag is still set, so the
    // read is not retried.
    if (std::optional<KRValue::Dictionary> grammar = load()) {
        // Reset first, so a key the file lacks leaves none rather than the summary's placeholder.
        rawPatternsArray_.reset();
        rawRepositoryDictionary_.reset();
        rawInjections_.reset();
        if (auto it = grammar->find("patterns"); it != grammar->end() && it->second.isArray())
            rawPatternsArray_ = std::move(*it->second.asMutableArray());
        if (auto it = grammar->find("repository"); it != grammar->end() && it->second.isDictionary())
            rawRepositoryDictionary_ = std::move(*it->second.asMutableDictionary());
        if (auto it = grammar->find("injections"); it != grammar->end() && it->second.isDictionary())
            rawInjections_ = std::move(*it->second.asMutableDictionary());
    }
    didLoadGrammar_.store(true, std::memory_order_release);
}

std::string KRSyntaxNode::description() {
    std::string text = "<KRSyntaxNode";
    // Appends each field that is set, in this order. A root with scopeName "source.c" and name "C"
    // gives "<KRSyntaxNode source.c C>".
    for (const auto* field : {&scopeName_, &name_, &matchString_, &beginString_}) {
        if (*field) text += " " + **field;
    }
    return text + ">";
}

std::optional<KRSyntaxNode::Captures>
KRSyntaxNode::parseCaptures(const KRValue::Dictionary* dictionary, KRSyntaxNode* rootSyntaxNode,
                            KRSyntaxDefinitionCollection* syntaxDefinitionCollection,
                            KRSyntaxNode* repositoryScope) {
    if (!dictionary) return std::nullopt;
    Captures captures;
    // Values that are not dictionaries are skipped. "1" becomes index 1, while "-1" and "name"
    // stay as capture names.
    for (const auto& [key, value] : *dictionary) {
        if (!value.isDictionary()) continue;
        KRSyntaxNodeCapture capture;
        std::optional<int64_t> index = leadingInteger(key);
        // Group 0 is the whole match, as every grammar written for this format means it ("0" scopes the
        // punctuation of strings, blocks and brackets in nearly every published grammar).
        if (index && *index >= 0) {
            capture.captureIndex = static_cast<uint32_t>(*index);
        } else {
            capture.captureName = key;
        }
        if (const auto* scope = value.stringForKey("name")) capture.scopeName = *scope;
        capture.scopeNameHasCaptures =
            capture.scopeName && KRScopeNameCaptures::containsReference(*capture.scopeName);
        // Nested patterns are built only when a root is given; the sub-rule is a node holding
        // nothing but the patterns.
        if (const KRValue* patterns = lookup(*value.asDictionary(), "patterns");
            patterns && patterns->isArray() && rootSyntaxNode) {
            // Only its rules count: the group's scope is the capture's name.
            capture.rule =
                std::make_shared<KRSyntaxNode>(KRValue::Dictionary{{"patterns", *patterns}}, rootSyntaxNode,
                                               syntaxDefinitionCollection, repositoryScope);
        }
        captures.push_back(std::move(capture));
    }
    // No usable entry gives none, so callers test only one thing.
    if (captures.empty()) return std::nullopt;
    return captures;
}

KRSyntaxRuleRef KRSyntaxNode::makeRule(KRValue::Dictionary dictionary, KRSyntaxNode* rootSyntaxNode,
                                       KRSyntaxDefinitionCollection* syntaxDefinitionCollection,
                                       KRSyntaxNode* repositoryScope) {
    // An include ignores every other key of its entry.
    if (const KRValue* include = lookup(dictionary, "include"); include && include->isString()) {
        return std::make_shared<KRSyntaxProxy>(*include->asString(), rootSyntaxNode,
                                               syntaxDefinitionCollection, repositoryScope);
    }
    return std::make_shared<KRSyntaxNode>(std::move(dictionary), rootSyntaxNode, syntaxDefinitionCollection,
                                          repositoryScope);
}

KRSyntaxNode* KRSyntaxNode::repositoryScopeForNestedRules() {
    // A rule that opens a repository scope hands itself to its children; any other rule passes on
    // the scope it was given.
    return opensRepositoryScope_ ? this : enclosingRepositoryScope_;
}

void KRSyntaxNode::parsePatterns() {
    // Checked again under the lock because patterns() tests the flag without it; relaxed is enough
    // here since the mutex orders the accesses.
    std::lock_guard lock(mutex_);
    if (didParsePatterns_.load(std::memory_order_relaxed)) return;
    loadGrammar();
    if (rawPatternsArray_) {
        Patterns patterns;
        for (KRValue& entry : *rawPatternsArray_) {
            // Entries that are not dictionaries carry no rule.
            KRValue::Dictionary* dictionary = entry.asMutableDictionary();
            if (!dictionary) continue;
            if (isDisabled(*dictionary)) continue;
            // Each dictionary is moved out of the raw array, and the emptied array is freed at the
            // end. Without raw patterns, patterns_ stays unset and patterns() answers null.
            patterns.push_back(makeRule(std::move(*dictionary), rootSyntaxNode_, syntaxDefinitionCollection_,
                                        repositoryScopeForNestedRules()));
        }
        patterns_ = std::move(patterns);
        rawPatternsArray_.reset();
    }
    didParsePatterns_.store(true, std::memory_order_release);
}

void KRSyntaxNode::parseRepository() {
    std::lock_guard lock(mutex_);
    if (didParseRepository_.load(std::memory_order_relaxed)) return;
    loadGrammar();
    if (rawRepositoryDictionary_) {
        Repository repository;
        for (auto& [key, value] : *rawRepositoryDictionary_) {
            KRValue::Dictionary* dictionary = value.asMutableDictionary();
            // A repository value that is not a dictionary becomes an empty rule rather than being
            // skipped, so its key is still present in the repository.
            KRValue::Dictionary entry = dictionary ? std::move(*dictionary) : KRValue::Dictionary{};
            if (isDisabled(entry)) continue;
            repository.emplace(key, makeRule(std::move(entry), rootSyntaxNode_, syntaxDefinitionCollection_,
                                             repositoryScopeForNestedRules()));
        }
        repository_ = std::move(repository);
        rawRepositoryDictionary_.reset();
    }
    didParseRepository_.store(true, std::memory_order_release);
}

const KRSyntaxNode::Patterns* KRSyntaxNode::patterns() {
    // The acquire load pairs with the release store in parsePatterns, so a caller that sees the
    // flag also sees patterns_.
    if (!didParsePatterns_.load(std::memory_order_acquire)) parsePatterns();
    return patterns_ ? &*patterns_ : nullptr;
}

const KRSyntaxNode::Repository* KRSyntaxNode::repository() {
    if (!didParseRepository_.load(std::memory_order_acquire)) parseRepository();
    return repository_ ? &*repository_ : nullptr;
}

void KRSyntaxNode::compileExpressions() {
    std::lock_guard lock(mutex_);
    if (didCompileExpressions_.load(std::memory_order_relaxed)) return;
    for (auto [source, target] : {std::pair{&matchString_, &match_}, std::pair{&beginString_, &begin_}}) {
        if (!*source) continue;
        std::string error;
        *target = KRRegularExpression::compile(optimizePattern(**source), KRRegexOptionCaptureGroup, &error);
        if (!*target) KRLog("error '%s' compiling expression %s", error.c_str(), (*source)->c_str());
    }
    didCompileExpressions_.store(true, std::memory_order_release);
}

const KRRegularExpression* KRSyntaxNode::match() {
    if (!didCompileExpressions_.load(std::memory_order_acquire)) compileExpressions();
    return match_.get();
}

const KRRegularExpression* KRSyntaxNode::begin() {
    if (!didCompileExpressions_.load(std::memory_order_acquire)) compileExpressions();
    return begin_.get();
}

const KRSyntaxNode::Injections& KRSyntaxNode::injections() {
    // Same double check as patterns(), written inline: an acquire test without the lock, then a
    // relaxed one under it.
    if (didParseInjections_.load(std::memory_order_acquire)) return injections_;
    std::lock_guard lock(mutex_);
    if (didParseInjections_.load(std::memory_order_relaxed)) return injections_;
    loadGrammar();
    if (rawInjections_) {
        for (auto& [selector, value] : *rawInjections_) {
            KRValue::Dictionary* dictionary = value.asMutableDictionary();
            if (!dictionary) continue;
            // injectionRules_ owns each rule; injections_ holds a raw pointer taken from back().
            // Growing the vector moves only the shared pointers, not the rules, so those pointers
            // stay valid.
            injectionRules_.push_back(makeRule(std::move(*dictionary), rootSyntaxNode_,
                                               syntaxDefinitionCollection_, repositoryScopeForNestedRules()));
            addInjections(injections_, selector, injectionRules_.back().get());
        }
        rawInjections_.reset();
    }
    didParseInjections_.store(true, std::memory_order_release);
    return injections_;
}

// "L:source.a, R:(text.b, text.c)" gives "source.a" with priority -1 and "(text.b, text.c)" with
// priority 1. The comma inside the parentheses does not split.
void KRSyntaxNode::addInjections(Injections& injections, std::string_view selector, KRSyntaxRule* rule) {
    // Each comma-separated part may carry its own priority prefix; parentheses keep their commas.
    size_t start = 0;
    int depth = 0;
    // The loop runs to size inclusive, so the last part is handled when i reaches the end.
    for (size_t i = 0; i <= selector.size(); ++i) {
        if (i < selector.size()) {
            if (selector[i] == '(') ++depth;
            // An unmatched ')' cannot push depth below zero.
            if (selector[i] == ')' && depth > 0) --depth;
            if (selector[i] != ',' || depth > 0) continue;
        }
        std::string_view part = selector.substr(start, i - start);
        start = i + 1;
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
            part.remove_prefix(1);
        int priority = 0;
        if (part.size() >= 2 && part[1] == ':' && (part[0] == 'L' || part[0] == 'R')) {
            priority = part[0] == 'L' ? -1 : 1;
            part.remove_prefix(2);
        }
        // Blank parts, as in "a,,b", add nothing.
        if (part.find_first_not_of(" \t") == std::string_view::npos) continue;
        KRSyntaxInjection injection{std::make_shared<const KRScopeSelector>(part), priority, rule};
        // Stable by priority: "L:" parts first, in the order written.
        auto at = std::upper_bound(injections.begin(), injections.end(), priority,
                                   [](int p, const KRSyntaxInjection& other) { return p < other.priority; });
        injections.insert(at, std::move(injection));
    }
}

std::shared_ptr<const KRRegularExpression> KRSyntaxNode::whileRegEx() const {
    // A shared_ptr is not atomic, so reads and writes of the end and while expressions share this
    // lock.
    std::lock_guard lock(endRegExMutex_);
    return whileRegEx_;
}

void KRSyntaxNode::setWhileRegEx(std::shared_ptr<const KRRegularExpression> expression) {
    std::lock_guard lock(endRegExMutex_);
    whileRegEx_ = std::move(expression);
}

std::shared_ptr<const KRRegularExpression> KRSyntaxNode::endRegEx() const {
    std::lock_guard lock(endRegExMutex_);
    return endRegEx_;
}

void KRSyntaxNode::setEndRegEx(std::shared_ptr<const KRRegularExpression> expression) {
    std::lock_guard lock(endRegExMutex_);
    endRegEx_ = std::move(expression);
}

KRAverageMatchDistance KRSyntaxNode::averageMatchDistance() const {
    uint64_t packed = averageMatchDistance_.load(std::memory_order_relaxed);
    // Float bits sit in the high 32 bits and the count in the low 32 bits of one atomic, so a
    // reader always sees a matching pair without a lock.
    return {std::bit_cast<float>(static_cast<uint32_t>(packed >> 32)), static_cast<uint32_t>(packed)};
}

void KRSyntaxNode::setAverageMatchDistance(KRAverageMatchDistance distance) {
    uint64_t packed =
        (uint64_t(std::bit_cast<uint32_t>(distance.cumulativeAverage)) << 32) | distance.valueCount;
    averageMatchDistance_.store(packed, std::memory_order_relaxed);
}

// Rewrites the first word alternation found. "\\b(if|in|import)\\b" sorts to "if", "import", "in"
// and is rewritten as "\\b(i(?:f|mport|n))\\b"; a pattern without such an alternation comes back
// unchanged.
std::string KRSyntaxNode::optimizePattern(std::string_view pattern) {
    const KRRegularExpression* finder = alternationFinder();
    // If the finder failed to compile, the pattern is used as written.
    if (!finder) return std::string(pattern);
    KRRegexRegion region;
    std::string result(pattern);
    if (finder->search(pattern, 0, pattern.size(), region)) {
        const size_t groupStart = static_cast<size_t>(region.begin(2));
        const size_t groupEnd = static_cast<size_t>(region.end(2));
        std::string_view group = pattern.substr(groupStart, groupEnd - groupStart);
        std::vector<std::u32string> words;
        for (size_t from = 0;;) {
            size_t bar = group.find('|', from);
            // With no '|' left, bar is npos, and substr takes the rest of the group as the last
            // word.
            words.push_back(KRUTF8ToCodePoints(group.substr(from, bar - from)));
            if (bar == std::string_view::npos) break;
            from = bar + 1;
        }
        std::sort(words.begin(), words.end(), [](const std::u32string& a, const std::u32string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), Utf16Order());
        });
        PrefixTree tree;
        for (const auto& word : words) {
            PrefixTree* node = &tree;
            for (char32_t c : word)
                node = &node->children[c];
            // operator[] creates the end-mark child, so a word that is a prefix of another, like
            // "in" in "int", keeps its own ending.
            node->children[kEndMark];
        }
        std::string rewritten;
        rebuildPattern(rewritten, tree);
        // Only the alternation's own text is replaced; the surrounding "(" or "(?:" and ")" stay.
        result.replace(groupStart, groupEnd - groupStart, rewritten);
    }
    return result;
}

} // namespace kr
