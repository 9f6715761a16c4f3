#pragma once

#include "syntax/KRBytePairSet.h"
#include "syntax/KRRegexSet.h"
#include "syntax/KRRegularExpression.h"
#include "syntax/KRScopePathTable.h"
#include "syntax/KRSyntaxNode.h"
#include "syntax/KRSyntaxParserLine.h"
#include "syntax/KRSyntaxParserLineMemo.h"
#include "syntax/KRSyntaxParserStackEntry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kr {

class KRSyntaxDefinitionCollection;
class KRSyntaxParserDataSource;
class KRSyntaxParserDelegate;

// Interprets a grammar over text one line at a time and reports the scopes it finds to its delegate as
// start and end events at UTF-16 positions in the line. Its whole state between lines is the stack it
// reports at the end of each line, so a caller may resume at any line from the stack stored for the line
// before. One parser serves one thread at a time; any number of parsers may share a grammar.
class KRSyntaxParser {
public:
    KRSyntaxParser();
    ~KRSyntaxParser();
    KRSyntaxParser(const KRSyntaxParser&) = delete;
    KRSyntaxParser& operator=(const KRSyntaxParser&) = delete;

    // Parses the data source's lines until it gives none, starting from stack: the stack reported at the end
    // of the line before, or KRSyntaxParserStackEntry::initialStack for the first line. A "$base" include
    // answers for the parser's base grammar, or, when it has none, the collection's current base grammar.
    void continueParsingWithStack(KRSyntaxParserStack::Ref stack);

    // The grammar of the document: what "$base" includes stand for in this parser's runs.
    KRSyntaxNode* baseSyntaxNode() const { return baseSyntaxNode_; }
    void setBaseSyntaxNode(KRSyntaxNode* node) { baseSyntaxNode_ = node; }

    KRSyntaxParserDataSource* dataSource() const { return dataSource_; }
    void setDataSource(KRSyntaxParserDataSource* dataSource) { dataSource_ = dataSource; }
    KRSyntaxParserDelegate* delegate() const { return delegate_; }
    void setDelegate(KRSyntaxParserDelegate* delegate) { delegate_ = delegate; }

    // Chunked rule search: the first chunk size before a rule has a running mean, the distance counted when
    // a search finds nothing, and how many values the mean takes before it starts over.
    static constexpr uint32_t kInitialChunkSize = 6;
    static constexpr float kMissDistance = 20;
    static constexpr uint32_t kMaximumMatchDistanceCount = 10'000;

    // Lines up to this many bytes search a context's rules together, position by position; longer ones
    // search rule by rule in chunks, keeping each rule's match for the rest of the line. Both find the same
    // match: together costs the distance to the first match, which is short in a short line, while on a
    // long line the kept matches save searching far again at every step.
    static constexpr size_t kDefaultLongLineLength = 1000;
    size_t longLineLength() const { return longLineLength_; }
    void setLongLineLength(size_t length) { longLineLength_ = length; }

private:
    // A match in the current line. Offsets are bytes of the line's UTF-8 form.
    struct Match {
        std::unique_ptr<KRRegexRegion> region;
        const KRRegularExpression* expression = nullptr;
        // End expressions built from a begin match belong to the parser's cache, which may drop them first.
        std::shared_ptr<const KRRegularExpression> ownedExpression;
        size_t begin() const { return static_cast<size_t>(region->begin(0)); }
        size_t end() const { return static_cast<size_t>(region->end(0)); }
    };
    // The end match of one open region, kept while it still lies ahead.
    struct EndMatch {
        enum class State { Unknown, Found, NotFound } state = State::Unknown;
        // The position searched from; NotFound: whether a later search can only agree (no \G).
        size_t searchedFrom = 0;
        bool stillNotFoundLater = false;
        Match match;
    };
    struct RuleMatch {
        KRSyntaxRule* rule = nullptr; // the pattern entry itself, possibly an include
        bool isBegin = false;
        int priority = 0; // of an injected rule: -1 wins a tie with the end and the context's own rules
        Match match;
    };
    struct Chunk;
    // A capture group's range in line offsets, clipped to its match.
    struct Capture {
        uint32_t start, end;
        size_t byteStart, byteEnd;
        uint32_t group;
        uint32_t index; // in the rule's capture lists
        const KRSyntaxNodeCapture* capture;
        const std::optional<std::string>* scope;
    };
    // The first match of an expression at or after a position of the line, kept while it stays valid. It is
    // searched with \G switched off, so that it holds for every later start; where \G may match, the
    // expression is first tried there alone, into anchoredRegion.
    struct CachedSearch {
        const KRRegularExpression* expression = nullptr;
        bool notEmpty = false;
        uint64_t line = 0; // the line it was made in; 0 for none
        size_t subjectEnd = 0;
        size_t searchedFrom = 0;
        bool found = false;
        size_t start = 0; // of the match found
        std::unique_ptr<KRRegexRegion> region;
        std::unique_ptr<KRRegexRegion> anchoredRegion;
        // Whether the line holds the expression's required text, for the line it was checked in (0: none).
        uint64_t checkedLine = 0;
        bool lineMayMatch = true;
    };
    struct SearchResult {
        bool found = false;
        size_t start = 0;
        const KRRegexRegion* region = nullptr;
    };
    // A context's rules in the order they compete, includes resolved in place as the rule search meets
    // them, with their expressions in one set.
    struct RuleSetEntry {
        KRSyntaxRule* rule;
        KRSyntaxNode* node;
        bool isBegin;
        int priority; // 0 for the context's own rules, else the injection's
    };
    struct RuleSetKey {
        const KRSyntaxNode* node; // none: the rules of a list of injections
        uint32_t injections;      // that list's number; 0 for a context's own rules
        bool operator==(const RuleSetKey&) const = default;
    };
    struct RuleSetKeyHash {
        size_t operator()(const RuleSetKey& key) const {
            return std::hash<const void*>()(key.node) ^ (size_t(key.injections) * 0x9e3779b97f4a7c15ull);
        }
    };
    struct InjectionListHash {
        size_t operator()(const std::vector<const KRSyntaxInjection*>& list) const {
            size_t hash = list.size();
            for (const KRSyntaxInjection* injection : list)
                hash = hash * 31 + std::hash<const void*>()(injection);
            return hash;
        }
    };
    struct RuleSet {
        enum : int { kNone = -1 };
        std::vector<RuleSetEntry> entries;
        std::unique_ptr<KRRegexSet> set; // none: the library refused it, search rule by rule
        // It holds while "$base" stands for the same grammar, and an include that could not be resolved
        // may resolve by the next run.
        const KRSyntaxDefinitionCollection* baseCollection = nullptr;
        const KRSyntaxNode* base = nullptr;
        uint64_t run = 0; // the only run it serves; 0 for every run
        // Of the injected rules, those whose expressions may match in the line last searched.
        mutable uint64_t candidatesLine = 0;
        mutable std::vector<uint32_t> candidates;
        // The entries whose expressions need a text in the line: only they can be left out of a line's set.
        std::vector<uint32_t> narrowable;
        // The set narrowed to the rules that may match in the line last searched (none: the whole set),
        // and the narrowed sets made so far, told apart by which rules they leave out: a line holds the
        // texts of few of a context's rules, and the same few come back line after line.
        struct Narrowed {
            std::vector<uint64_t> leftOut;   // a bit per entry
            std::unique_ptr<KRRegexSet> set; // none when no rule may match
            std::vector<uint32_t> entries;   // the index in entries of each of the set's expressions
            uint64_t lastUsed = 0;
        };
        mutable uint64_t narrowedLine = 0;
        mutable const Narrowed* lineNarrowed = nullptr;
        mutable std::vector<Narrowed> narrowed;
    };
    struct BuiltEndExpression {
        const KRSyntaxNode* node;
        bool isWhile;
        std::shared_ptr<const KRSyntaxParserMatchResult> beginMatch;
        std::shared_ptr<const KRRegularExpression> expression; // none: it did not compile
    };

    // Parses one line, or replays what parsing the same text from an equal stack gave before.
    void parseLine(std::u16string_view line);
    void searchLine(std::u16string_view line);
    // The rule search from the position to the end of the subject.
    void tokenize();
    // At a line's start: every while region, outermost first, goes on if its while expression matches, and
    // ends with the regions inside it if not.
    void checkWhileConditions();
    // Tokenizes a capture group's text again with the capture's rules, inside the group only.
    void tokenizeCapture(KRSyntaxNode* rule, const std::optional<std::string>& scope, size_t byteStart,
                         size_t byteEnd);
    // Reports a region's scopes opening or closing at the line offset, innermost last or first.
    void reportEntryStart(const KRSyntaxParserStackEntry& entry, uint32_t position);
    void reportEntryEnd(const KRSyntaxParserStackEntry& entry, uint32_t position);
    // Pops the top region, giving \G back the place it had before the region opened in this line.
    void popRegion();
    // Whether the top region opened in this line with the rule search standing where it stands now.
    bool topRegionEnteredHere() const;
    // Keeps the top region open for the rest of the line without its content name, as the reference engine
    // does when a region's end matches the empty text where the region was entered.
    void keepTopRegionForTheLine(uint32_t location);
    // A scope name the parser built, kept where the memo's events may point at it.
    const std::optional<std::string>& intern(const std::optional<std::string>& scope);
    const std::optional<std::string>& scopeNameOf(const KRSyntaxParserStackEntry& entry, bool content);
    // The injections of the document's grammar whose selectors match the current scope path.
    const std::vector<const KRSyntaxInjection*>& activeInjections();
    // The scope path of a stack in the path table.
    KRScopePathTable::Id scopePathOf(const KRSyntaxParserStack::Ref& stack);
    // The same path with only the scopes that some injection selector's names could match: the rest never
    // change which selectors match, so paths that differ only in them share their list of injections.
    KRScopePathTable::Id selectedPathOf(KRScopePathTable::Id path);
    static size_t knownPathSlot(const KRSyntaxParserStack* stack);
    // Forgets the paths (their names' addresses may be reused) and what was worked out per path.
    void forgetScopePaths();
    // Decides at push time whether the region must keep its begin match; compiles and stores an end (or
    // while) expression that does not refer back.
    bool syntaxNodeHasEndMatchWithBackReference(KRSyntaxNode* node);
    void endMatchWithBeginMatch(KRSyntaxNode* node,
                                const std::shared_ptr<const KRSyntaxParserMatchResult>& beginMatch,
                                EndMatch& endMatch);
    std::shared_ptr<const KRRegularExpression>
    endExpressionWithBeginMatch(KRSyntaxNode* node,
                                const std::shared_ptr<const KRSyntaxParserMatchResult>& beginMatch,
                                bool isWhile = false);
    bool firstPatternMatchUntil(KRSyntaxNode* node, size_t limit, RuleMatch& result);
    // A context's running mean of match distances, and the chunk size it gives.
    struct RunningMean {
        KRAverageMatchDistance distance;
        uint32_t chunkSize;
    };
    static RunningMean runningMeanOf(const KRSyntaxNode* node);
    // Adds the distance from the position to a rule's match (none: the search found nothing) to the mean.
    void rememberMatchDistance(KRSyntaxNode* node, const RunningMean& mean,
                               std::optional<size_t> matchStart) const;
    // The rule search of a short line through the context's rule set. False when the set cannot decide
    // (an empty match where only a non-empty one counts, or a search that gave up); found tells the rest.
    bool firstPatternMatchInSet(KRSyntaxNode* node, size_t limit, RuleMatch& result, bool& found);
    // The match of the set's expression at index, which stands for rules' entry entryIndex.
    bool takeRuleFromSet(const RuleSet& rules, const KRRegexSet& set, int index, size_t entryIndex,
                         size_t start, RuleMatch& result);
    // The rule set narrowed to the rules that may match in the current line; none: the whole set.
    const RuleSet::Narrowed* narrowedFor(const RuleSet& rules);
    // Each set holds a match region per expression: more sets per context cost memory (hundreds of sets
    // of the C grammar's rules took 11 MB on the SQLite amalgamation) for little speed. The set used
    // longest ago makes room for a new one.
    static constexpr size_t kMaximumNarrowedSets = 16;
    // Notes what a rule list depended on besides the stack, for the line memo.
    bool noteRuleSetDependencies(const RuleSet& rules);
    // The first match at or before limit of the injected rules, searched one by one (earlier entries win
    // ties).
    bool firstInjectedMatch(const RuleSet& injected, size_t limit, RuleMatch& result);
    // The rule list of a context with its expressions in one set, or (no node) the rules of the injections
    // that apply now, without a set.
    const RuleSet& ruleSetFor(KRSyntaxNode* node, const std::vector<const KRSyntaxInjection*>* injections);
    // Visits every entry of patterns, then the rules of each container not yet visited in its place, so
    // that rules come in the order they compete: visit(pattern, node, isBegin, expression), with no node
    // for an include that resolves to nothing and no expression for a container, answers whether to go on.
    template <typename Visit>
    bool walkRules(const KRSyntaxNode::Patterns& patterns, Visit&& visit);
    void addRulesToSet(const KRSyntaxNode::Patterns& patterns, RuleSet& set, int priority);
    void searchChunk(const KRSyntaxNode::Patterns& patterns, Chunk& chunk);
    // The first match of expression starting at or after from: every search runs to the end of the line,
    // so a rule is searched again only once the position has passed what it found.
    SearchResult searchFrom(const KRRegularExpression& expression, size_t from, bool notEmpty);
    CachedSearch& cachedSearchFor(const KRRegularExpression& expression, bool notEmpty);
    // Whether the line holds what the expression needs, looked at once per line.
    bool lineMayMatch(CachedSearch& cached, const KRRegularExpression& expression);
    // The search with \G switched off, answered from the slot while it holds.
    SearchResult keptSearchFrom(CachedSearch& cached, const KRRegularExpression& expression, size_t from,
                                unsigned emptiness);
    // Reports the groups of match named in captures and more (either may be none) as one nested set.
    void parseCaptures(const KRSyntaxNode::Captures* captures, const KRSyntaxNode::Captures* more,
                       const Match& match, uint32_t location, uint32_t end);
    // The search options for a search from a position of the line: where \G may match.
    unsigned anchorOptions(size_t from) const;
    // What is searched: the line, or the line up to the end of a capture being tokenized again.
    std::string_view subject() const { return line_.text().substr(0, subjectEnd_); }
    // Forgets which rules opened regions on empty text, in the parser and in the stack's marks.
    void didConsumeText();

    void reportStart(const std::optional<std::string>& scope, uint32_t position);
    void reportEnd(const std::optional<std::string>& scope, uint32_t position);
    std::unique_ptr<KRRegexRegion> takeRegion();
    void recycle(Match& match);

    KRSyntaxParserDataSource* dataSource_ = nullptr;
    KRSyntaxParserDelegate* delegate_ = nullptr;
    KRSyntaxNode* baseSyntaxNode_ = nullptr;
    KRSyntaxParserStack::Ref currentStack_;
    uint64_t run_ = 0;
    // The grammar at the bottom of the run's stack, whose injections take part.
    KRSyntaxNode* documentGrammar_ = nullptr;
    size_t longLineLength_ = kDefaultLongLineLength;

    // The current line and where the parser stands in it, as a byte offset and as a line offset.
    KRSyntaxParserLine line_;
    size_t position_ = 0;
    uint32_t lineOffset_ = 0;
    size_t subjectEnd_ = 0;
    // Where \G matches: the end of the last begin or while match, until the region closes; none at a
    // line's start unless the top region's begin match took the line end before.
    static constexpr size_t kNoAnchor = SIZE_MAX;
    size_t anchor_ = kNoAnchor;
    // Each region opened in this line: the anchor before it, to give back when it closes, and where the rule
    // search stood when its begin matched.
    struct PushedRegion {
        const KRSyntaxParserStack* stack;
        size_t anchor;
        size_t enteredAt;
    };
    std::vector<PushedRegion> pushedAnchors_;
    int captureDepth_ = 0;
    // Scope names built from matches, by text; cleared with the memo.
    std::unordered_map<std::string, std::unique_ptr<const std::optional<std::string>>> internedScopes_;
    // The injections that apply, for the stack they were worked out for.
    struct InjectionSource {
        KRSyntaxNode* grammar = nullptr;
        uint64_t generation = 0;
        KRSyntaxNode::Injections injections; // the injection grammars'
        bool any = false;
    } injectionSource_;
    KRSyntaxParserStack::Ref injectionStack_;
    std::vector<const KRSyntaxInjection*> activeInjections_;
    uint32_t activeInjectionsId_ = 0;
    // The lists of injections that apply somewhere, numbered (0: the empty list), and each path's list.
    std::unordered_map<std::vector<const KRSyntaxInjection*>, uint32_t, InjectionListHash> injectionListIds_;
    std::vector<std::vector<const KRSyntaxInjection*>> injectionLists_{1};
    static constexpr uint32_t kUnknownList = UINT32_MAX;
    std::vector<uint32_t> injectionListOfPath_;
    KRScopePathTable scopePathTable_;
    // Paths of the scopes the injection selectors could match, each path's such path, and the names in
    // the selectors (a scope matters when one of them begins it).
    KRScopePathTable selectedPathTable_;
    std::vector<KRScopePathTable::Id> selectedPathOfPath_;
    std::vector<std::string> selectorNames_;
    // Stack links whose paths are known, by address; each holds its link so that the address stays its own.
    struct KnownPath {
        KRSyntaxParserStack::Ref stack;
        KRScopePathTable::Id path = KRScopePathTable::kEmptyPath;
    };
    static constexpr size_t kKnownPaths = 64;
    std::array<KnownPath, kKnownPaths> knownPaths_;
    std::vector<std::string> scopePath_;
    // Rules that opened a region on empty text since the parser last consumed text in this line.
    std::vector<const KRSyntaxNode*> emptyBeginRules_;

    // Indexed by the expression's serial number and the not-empty flag. One entry per expression: were two
    // to share a slot, both would be searched again at every step, and a long line would cost the square of
    // its length. Only the rules' own expressions come here, so the numbers stay few.
    std::vector<CachedSearch> searchCache_;
    // The line the kept searches were made in; each also notes the end of its subject (a capture tokenized
    // again ends before the line).
    uint64_t lineGeneration_ = 0;
    // The byte pairs of the line, worked out when the line is first asked whether it holds a text.
    KRBytePairSet linePairs_;
    uint64_t linePairsLine_ = 0;
    // Counts narrowed sets taken, to tell which was used longest ago.
    uint64_t narrowedUses_ = 0;
    std::vector<std::unique_ptr<KRRegexRegion>> spareRegions_;
    std::vector<const KRSyntaxNode*> visitedContainers_;
    std::unordered_map<RuleSetKey, RuleSet, RuleSetKeyHash> ruleSets_;
    std::vector<Capture> captures_, openCaptures_;
    // End expressions built from the begin matches of the most recently used regions, most recent first.
    std::vector<BuiltEndExpression> builtEndExpressions_;
    // Rules whose end expression does not compile: logged once, then treated as having none.
    std::unordered_set<const KRSyntaxNode*> failedEndExpressions_;

    KRSyntaxParserLineMemo lineMemo_;
    // While a line is parsed: whether it may be kept, its events so far, and the "$base" it met.
    bool recording_ = false;
    std::vector<KRSyntaxParserLineMemo::Event> recordedEvents_;
    const KRSyntaxDefinitionCollection* lineBaseCollection_ = nullptr;
    const KRSyntaxNode* lineBase_ = nullptr;
};

} // namespace kr
