#pragma once

#include "syntax/KRRegexSet.h"
#include "syntax/KRRegularExpression.h"
#include "syntax/KRSyntaxNode.h"
#include "syntax/KRSyntaxParserLine.h"
#include "syntax/KRSyntaxParserLineMemo.h"
#include "syntax/KRSyntaxParserStackEntry.h"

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
    // answers for the collection's current base grammar, which the caller sets before the run.
    void continueParsingWithStack(KRSyntaxParserStack::Ref stack);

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
        // NotFound: the position searched from, and whether a later search can only agree (no \G).
        size_t searchedFrom = 0;
        bool stillNotFoundLater = false;
        Match match;
    };
    struct RuleMatch {
        KRSyntaxRule* rule = nullptr; // the pattern entry itself, possibly an include
        bool isBegin = false;
        Match match;
    };
    struct Chunk;
    // A capture group's range in line offsets, clipped to its match.
    struct Capture {
        uint32_t start, end;
        uint32_t group;
        uint32_t index; // in the rule's capture lists
        const std::optional<std::string>* scope;
    };
    // The first match of an expression at or after a position of the line, kept while it stays valid.
    struct CachedSearch {
        const KRRegularExpression* expression = nullptr;
        bool notEmpty = false;
        uint64_t line = 0; // the line it was made in; 0 for none
        size_t searchedFrom = 0;
        bool found = false;
        size_t start = 0; // of the match found
        std::unique_ptr<KRRegexRegion> region;
    };
    // A context's rules in the order they compete, includes resolved in place as the rule search meets
    // them, with their expressions in one set.
    struct RuleSetEntry {
        KRSyntaxRule* rule;
        KRSyntaxNode* node;
        bool isBegin;
    };
    struct RuleSet {
        std::vector<RuleSetEntry> entries;
        std::unique_ptr<KRRegexSet> set; // none: the library refused it, search rule by rule
        // It holds while "$base" stands for the same grammar, and an include that could not be resolved
        // may resolve by the next run.
        const KRSyntaxDefinitionCollection* baseCollection = nullptr;
        const KRSyntaxNode* base = nullptr;
        uint64_t run = 0; // the only run it serves; 0 for every run
    };
    struct BuiltEndExpression {
        const KRSyntaxNode* node;
        std::shared_ptr<const KRSyntaxParserMatchResult> beginMatch;
        std::shared_ptr<const KRRegularExpression> expression; // none: it did not compile
    };

    // Parses one line, or replays what parsing the same text from an equal stack gave before.
    void parseLine(std::u16string_view line);
    void searchLine(std::u16string_view line);
    // Decides at push time whether the region must keep its begin match; compiles and stores an end
    // expression that does not refer back.
    bool syntaxNodeHasEndMatchWithBackReference(KRSyntaxNode* node);
    void endMatchWithBeginMatch(KRSyntaxNode* node,
                                const std::shared_ptr<const KRSyntaxParserMatchResult>& beginMatch,
                                EndMatch& endMatch);
    std::shared_ptr<const KRRegularExpression>
    endExpressionWithBeginMatch(KRSyntaxNode* node,
                                const std::shared_ptr<const KRSyntaxParserMatchResult>& beginMatch);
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
    bool takeRuleFromSet(const RuleSet& rules, int index, size_t start, RuleMatch& result);
    const RuleSet& ruleSetFor(KRSyntaxNode* node);
    // Visits every entry of patterns, then the rules of each container not yet visited in its place, so
    // that rules come in the order they compete: visit(pattern, node, isBegin, expression), with no node
    // for an include that resolves to nothing and no expression for a container, answers whether to go on.
    template <typename Visit>
    bool walkRules(const KRSyntaxNode::Patterns& patterns, Visit&& visit);
    void addRulesToSet(const KRSyntaxNode::Patterns& patterns, RuleSet& set);
    void searchChunk(const KRSyntaxNode::Patterns& patterns, Chunk& chunk);
    // The first match of expression starting at or after from: every search runs to the end of the line,
    // so a rule is searched again only once the position has passed what it found.
    const CachedSearch& searchFrom(const KRRegularExpression& expression, size_t from, bool notEmpty);
    // Reports the groups of match named in captures and more (either may be none) as one nested set.
    void parseCaptures(const KRSyntaxNode::Captures* captures, const KRSyntaxNode::Captures* more,
                       const Match& match, uint32_t location, uint32_t end);
    // The search options for a search from a position of the line: where \G may match.
    unsigned anchorOptions(size_t from) const;
    // Forgets which rules opened regions on empty text, in the parser and in the stack's marks.
    void didConsumeText();

    void reportStart(const std::optional<std::string>& scope, uint32_t position);
    void reportEnd(const std::optional<std::string>& scope, uint32_t position);
    std::unique_ptr<KRRegexRegion> takeRegion();
    void recycle(Match& match);

    KRSyntaxParserDataSource* dataSource_ = nullptr;
    KRSyntaxParserDelegate* delegate_ = nullptr;
    KRSyntaxParserStack::Ref currentStack_;
    uint64_t run_ = 0;
    size_t longLineLength_ = kDefaultLongLineLength;

    // The current line and where the parser stands in it, as a byte offset and as a line offset.
    KRSyntaxParserLine line_;
    size_t position_ = 0;
    uint32_t lineOffset_ = 0;
    // Rules that opened a region on empty text since the parser last consumed text in this line.
    std::vector<const KRSyntaxNode*> emptyBeginRules_;

    // Indexed by the expression's serial number and the not-empty flag. One entry per expression: were two
    // to share a slot, both would be searched again at every step, and a long line would cost the square of
    // its length. Only the rules' own expressions come here, so the numbers stay few.
    std::vector<CachedSearch> searchCache_;
    uint64_t lineGeneration_ = 0;
    std::vector<std::unique_ptr<KRRegexRegion>> spareRegions_;
    std::vector<const KRSyntaxNode*> visitedContainers_;
    std::unordered_map<const KRSyntaxNode*, RuleSet> ruleSets_;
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
