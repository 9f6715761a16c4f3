#include "syntax/KRSyntaxParser.h"

#include "foundation/KRAssert.h"
#include "foundation/KRLog.h"
#include "syntax/KRScopeNameCaptures.h"
#include "syntax/KRScopePathTable.h"
#include "syntax/KRScopeSelector.h"
#include "syntax/KRSyntaxBackReferences.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxParserDataSource.h"
#include "syntax/KRSyntaxParserDelegate.h"
#include "syntax/KRSyntaxProxy.h"
#include "syntax/KRSyntaxScopeScorer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kr {

namespace {

const std::optional<std::string> kNoScope;

const std::optional<std::string>& scopeNameOfTop(const KRSyntaxParserStack::Ref& stack) {
    KRSyntaxRule* rule = stack->peek()->syntaxNode();
    KRSyntaxNode* node = rule ? rule->node() : nullptr;
    return node ? node->scopeName() : kNoScope;
}

// End expressions are searched in one line at a time, where '$' and '\Z' agree; plain groups capture so
// that "endCaptures" numbers them the same way whichever path compiled the expression.
constexpr unsigned kEndExpressionOptions = KRRegexOptionSingleLine | KRRegexOptionCaptureGroup;
constexpr size_t kMaximumBuiltEndExpressions = 8;
constexpr size_t kMaximumInternedScopes = 65'536;
constexpr int kMaximumCaptureDepth = 8;

} // namespace

// One chunk [start, end] of the rule search and the best candidate found in it so far.
struct KRSyntaxParser::Chunk {
    size_t start = 0;
    size_t end = 0;
    size_t limit = 0; // where the whole search stops
    int priority = 0; // of the rules being searched
    bool found = false;
    RuleMatch best;
    size_t bestStart = 0;
};

KRSyntaxParser::KRSyntaxParser() = default;

KRSyntaxParser::~KRSyntaxParser() = default;

void KRSyntaxParser::continueParsingWithStack(KRSyntaxParserStack::Ref stack) {
    KR_PRECONDITION(stack && !stack->isEmpty());
    currentStack_ = std::move(stack);
    ++run_;
    const KRSyntaxParserStack* bottom = currentStack_.get();
    while (!bottom->pop()->isEmpty())
        bottom = bottom->pop().get();
    documentGrammar_ = bottom->peek()->syntaxNode() ? bottom->peek()->syntaxNode()->node() : nullptr;
    injectionStack_.reset();
    activeInjections_.clear();
    activeInjectionsId_ = 0;
    // Before any line is answered from the memo: a grammar injected since makes it start over.
    if (documentGrammar_) activeInjections();
    KRSyntaxProxy::BaseScope base(baseSyntaxNode_);
    if (delegate_) delegate_->didStartParsingWithScope(*this, scopeNameOfTop(currentStack_));
    while (dataSource_) {
        std::optional<std::u16string_view> line = dataSource_->nextLineOrNilForSyntaxParser(*this);
        if (!line) break;
        parseLine(*line);
    }
    if (delegate_) delegate_->didEndParsingWithScope(*this, scopeNameOfTop(currentStack_));
    currentStack_.reset();
    injectionStack_.reset();
}

void KRSyntaxParser::parseLine(std::u16string_view text) {
    if (delegate_) delegate_->didStartLine(*this, text);
    if (const KRSyntaxParserLineMemo::Line* known = lineMemo_.find(text, currentStack_)) {
        for (const KRSyntaxParserLineMemo::Event& event : known->events) {
            if (event.isStart)
                reportStart(*event.scope, event.position);
            else
                reportEnd(*event.scope, event.position);
        }
        currentStack_ = KRSyntaxParserLineMemo::endStack(*known, currentStack_);
    } else {
        // The memo's events point at built scope names: both start over together.
        if (internedScopes_.size() > kMaximumInternedScopes) {
            lineMemo_.clear();
            internedScopes_.clear();
            forgetScopePaths();
        }
        const KRSyntaxParserStack::Ref start = currentStack_;
        recordedEvents_.clear();
        recording_ = text.size() <= KRSyntaxParserLineMemo::kMaximumLineLength;
        lineBaseCollection_ = nullptr;
        lineBase_ = nullptr;
        searchLine(text);
        if (recording_) {
            if (lineMemo_.count() >= KRSyntaxParserLineMemo::kMaximumLines) {
                internedScopes_.clear();
                forgetScopePaths();
            }
            lineMemo_.remember(text, start, currentStack_, std::move(recordedEvents_), lineBaseCollection_,
                               lineBase_);
        }
        recording_ = false;
    }
    if (delegate_) delegate_->didEndLineWithStack(*this, currentStack_);
}

// The loop below ends, and the stack stays bounded, even for rules that match the empty text:
// - a match rule only counts with a non-empty match (the rule search looks for its first one);
// - a begin rule may open its region on empty text, but until the parser next consumes text (a non-empty
//   match), the same rule is only taken with a non-empty begin match, like a match rule. This breaks a
//   region whose begin and end both match nothing at one position (open, close, open, ...) and a region
//   that opens itself again on empty text inside itself (open, open, ...).
// Every pass thus consumes text, closes a region, or opens a region with a rule not yet opened on empty
// text since text was last consumed, and the position never moves back. The rules opened on empty text
// are marked in their stack entries, so the same holds across lines and a resumed run behaves alike.
void KRSyntaxParser::searchLine(std::u16string_view text) {
    line_.reset(text);
    ++lineGeneration_;
    position_ = 0;
    lineOffset_ = 0;
    subjectEnd_ = line_.length();
    pushedAnchors_.clear();
    emptyBeginRules_.clear();
    anchor_ = currentStack_->peek()->beganAtLineEnd() ? 0 : kNoAnchor;
    checkWhileConditions();
    for (const KRSyntaxParserStack* stack = currentStack_.get();
         !stack->isEmpty() && stack->peek()->openedOnEmptyText(); stack = stack->pop().get()) {
        if (KRSyntaxNode* node = stack->peek()->syntaxNode()->node()) emptyBeginRules_.push_back(node);
    }
    tokenize();
}

void KRSyntaxParser::checkWhileConditions() {
    // Most stacks hold no while region and are left at once.
    bool anyWhile = false;
    for (const KRSyntaxParserStack* s = currentStack_.get(); !s->isEmpty() && !anyWhile; s = s->pop().get()) {
        KRSyntaxNode* node = s->peek()->syntaxNode() ? s->peek()->syntaxNode()->node() : nullptr;
        anyWhile = node && node->isWhileRule();
    }
    if (!anyWhile) return;
    // The entries from the bottom up (capture rules never check while conditions, so one list serves).
    static thread_local std::vector<const KRSyntaxParserStack*> chain;
    chain.clear();
    for (const KRSyntaxParserStack* s = currentStack_.get(); !s->isEmpty(); s = s->pop().get())
        chain.push_back(s);
    std::reverse(chain.begin(), chain.end());
    // The scopes of chain[0, open) are the open ones. Text a while match takes, and text before it, lies in
    // its region only, not in the regions inside it, which open again after the last condition.
    size_t open = chain.size();
    const auto closeTo = [&](size_t count) {
        for (; open > count; --open)
            reportEntryEnd(*chain[open - 1]->peek(), lineOffset_);
    };
    const auto openTo = [&](size_t count) {
        for (; open < count; ++open)
            reportEntryStart(*chain[open]->peek(), lineOffset_);
    };
    bool consumed = false;
    for (size_t i = 0; i < chain.size(); ++i) {
        const KRSyntaxParserStackEntry& entry = *chain[i]->peek();
        KRSyntaxNode* node = entry.syntaxNode() ? entry.syntaxNode()->node() : nullptr;
        if (!node || !node->isWhileRule()) continue;
        std::shared_ptr<const KRRegularExpression> expression =
            endExpressionWithBeginMatch(node, entry.matchResult(), true);
        Match match;
        match.region = takeRegion();
        if (!expression ||
            !expression->search(subject(), position_, subjectEnd_, *match.region, anchorOptions(position_))) {
            recycle(match);
            // The region ends before the line is searched, and every region inside it with it.
            closeTo(i);
            currentStack_ = chain[i]->pop();
            chain.resize(i);
            break;
        }
        match.expression = expression.get();
        match.ownedExpression = std::move(expression);
        if (match.end() > position_) {
            closeTo(std::min(open, i + 1));
            openTo(i + 1);
            const uint32_t location = line_.lineOffset(match.begin());
            const uint32_t end = line_.lineOffset(match.end());
            parseCaptures(node->whileCaptures(), nullptr, match, location, end);
            consumed = consumed || match.end() > match.begin();
            position_ = match.end();
            lineOffset_ = end;
        }
        anchor_ = match.end();
        recycle(match);
    }
    openTo(chain.size());
    if (consumed) didConsumeText();
}

void KRSyntaxParser::tokenize() {
    const size_t lineEnd = subjectEnd_;
    const KRSyntaxParserStackEntry* top = currentStack_->peek().get();
    KRSyntaxRule* rule = top->syntaxNode();
    std::shared_ptr<const KRSyntaxParserMatchResult> beginMatch = top->matchResult();
    // The end matches of the current region and of the two around it.
    EndMatch endMatches[3];

    while (position_ <= lineEnd) {
        KRSyntaxNode* node = rule ? rule->node() : nullptr;
        // The grammar's root never closes: the stack keeps its bottom entry. A while region has no end
        // within a line.
        const bool hasEnd = node && node->end() && !node->isWhileRule() && !currentStack_->pop()->isEmpty();
        const bool endLast = node && node->applyEndPatternLast();
        EndMatch& endMatch = endMatches[0];
        if (hasEnd) {
            const bool stillValid =
                (endMatch.state == EndMatch::State::Found && endMatch.match.begin() >= position_ &&
                 (endMatch.searchedFrom == position_ ||
                  !endMatch.match.expression->anchorsAtSearchStart())) ||
                (endMatch.state == EndMatch::State::NotFound && endMatch.stillNotFoundLater &&
                 endMatch.searchedFrom <= position_);
            if (!stillValid) endMatchWithBeginMatch(node, beginMatch, endMatch);
        }
        const bool endFound = hasEnd && endMatch.state == EndMatch::State::Found;
        const size_t endStart = endFound ? endMatch.match.begin() : lineEnd;

        // Rules injected with "L:" may win where the end matches; the context's own rules may not.
        const std::vector<const KRSyntaxInjection*>& injections =
            documentGrammar_ ? activeInjections() : activeInjections_;
        RuleMatch ruleMatch;
        bool ruleFound = false;
        if (node && (node->patterns() || !injections.empty()) &&
            !(endFound && endStart == position_ && !endLast &&
              (injections.empty() || injections[0]->priority >= 0))) {
            const size_t limit = endFound && !endLast ? endStart : lineEnd;
            ruleFound = firstPatternMatchUntil(node, limit, ruleMatch);
        }
        const size_t ruleStart = ruleFound ? ruleMatch.match.begin() : 0;
        const bool endWins = endFound &&
                             (!ruleFound || (endLast ? ruleStart > endStart : ruleStart >= endStart)) &&
                             !(ruleFound && ruleStart == endStart && ruleMatch.priority < 0);

        if (endWins) {
            if (ruleFound) recycle(ruleMatch.match);
            const Match& match = endMatch.match;
            const uint32_t location = line_.lineOffset(match.begin());
            const uint32_t end = line_.lineOffset(match.end());
            const bool emptyHere = match.end() == position_;
            if (emptyHere && topRegionEnteredHere()) {
                // Closing would open and close the region here again and again: it stays open instead.
                keepTopRegionForTheLine(location);
                break;
            }
            // A region entered before this place that ends on empty text here may open here once more (and
            // then stays open, as above), as in the reference engine.
            if (emptyHere) std::erase(emptyBeginRules_, node);
            const KRSyntaxParserStackEntryRef closing = currentStack_->peek();
            if (closing->contentName()) reportEnd(scopeNameOf(*closing, true), location);
            parseCaptures(node->captures(), node->endCaptures(), match, location, end);
            if (closing->name()) reportEnd(scopeNameOf(*closing, false), end);
            popRegion();
            if (match.end() > match.begin()) didConsumeText();
            top = currentStack_->peek().get();
            rule = top->syntaxNode();
            beginMatch = top->matchResult();
            position_ = match.end();
            lineOffset_ = end;
            recycle(endMatches[0].match);
            endMatches[0] = std::move(endMatches[1]);
            endMatches[1] = std::move(endMatches[2]);
            endMatches[2] = EndMatch();
            continue;
        }
        if (!ruleFound) break;

        KRSyntaxNode* winner = ruleMatch.rule->node();
        Match& match = ruleMatch.match;
        const uint32_t location = line_.lineOffset(match.begin());
        const uint32_t end = line_.lineOffset(match.end());
        const size_t matchEnd = match.end(); // the region may move into the stack
        const bool empty = matchEnd == match.begin();
        if (!empty) didConsumeText();
        if (ruleMatch.isBegin) {
            std::shared_ptr<const KRSyntaxParserScopeNames> names;
            if (winner->nameHasCaptures() || winner->contentNameHasCaptures()) {
                auto built = std::make_shared<KRSyntaxParserScopeNames>();
                built->name = winner->nameHasCaptures()
                                  ? KRScopeNameCaptures::expand(*winner->name(), subject(), *match.region)
                                  : winner->name();
                built->contentName =
                    winner->contentNameHasCaptures()
                        ? KRScopeNameCaptures::expand(*winner->contentName(), subject(), *match.region)
                        : winner->contentName();
                names = std::move(built);
            }
            const std::optional<std::string>& name = names ? intern(names->name) : winner->name();
            const std::optional<std::string>& contentName =
                names ? intern(names->contentName) : winner->contentName();
            std::shared_ptr<const KRSyntaxParserMatchResult> result;
            if (syntaxNodeHasEndMatchWithBackReference(winner)) {
                auto region = std::make_unique<KRRegexRegion>();
                region->copyFrom(*match.region);
                result = std::make_shared<const KRSyntaxParserMatchResult>(
                    match.expression, std::move(region), line_.sharedText());
            }
            if (name) reportStart(name, location);
            // The region is open while its begin captures are read: capture rules see its scope.
            currentStack_ = currentStack_->push(std::make_shared<const KRSyntaxParserStackEntry>(
                ruleMatch.rule, result, empty, matchEnd >= line_.length(), std::move(names)));
            pushedAnchors_.push_back({currentStack_.get(), anchor_, position_});
            parseCaptures(winner->captures(), winner->beginCaptures(), match, location, end);
            if (contentName) reportStart(contentName, end);
            anchor_ = matchEnd;
            if (empty) emptyBeginRules_.push_back(winner);
            rule = ruleMatch.rule;
            beginMatch = std::move(result);
            recycle(endMatches[2].match);
            endMatches[2] = std::move(endMatches[1]);
            endMatches[1] = std::move(endMatches[0]);
            endMatches[0] = EndMatch();
        } else {
            const std::optional<std::string>& name =
                winner->nameHasCaptures()
                    ? intern(KRScopeNameCaptures::expand(*winner->name(), subject(), *match.region))
                    : winner->name();
            if (name) reportStart(name, location);
            parseCaptures(winner->captures(), nullptr, match, location, end);
            if (name) reportEnd(name, end);
        }
        position_ = matchEnd;
        lineOffset_ = end;
        recycle(match);
    }
    for (EndMatch& endMatch : endMatches)
        recycle(endMatch.match);
}

void KRSyntaxParser::popRegion() {
    if (!pushedAnchors_.empty() && pushedAnchors_.back().stack == currentStack_.get()) {
        anchor_ = pushedAnchors_.back().anchor;
        pushedAnchors_.pop_back();
    } else {
        anchor_ = kNoAnchor; // opened on an earlier line
    }
    currentStack_ = currentStack_->pop();
}

bool KRSyntaxParser::topRegionEnteredHere() const {
    return !pushedAnchors_.empty() && pushedAnchors_.back().stack == currentStack_.get() &&
           pushedAnchors_.back().enteredAt == position_;
}

void KRSyntaxParser::keepTopRegionForTheLine(uint32_t location) {
    const KRSyntaxParserStackEntryRef top = currentStack_->peek();
    if (!top->contentName()) return;
    reportEnd(scopeNameOf(*top, true), location);
    auto names = std::make_shared<KRSyntaxParserScopeNames>();
    names->name = top->name();
    const KRSyntaxParserStack* replaced = currentStack_.get();
    currentStack_ = currentStack_->pop()->push(std::make_shared<const KRSyntaxParserStackEntry>(
        top->syntaxNode(), top->matchResult(), top->openedOnEmptyText(), top->beganAtLineEnd(),
        std::move(names)));
    for (PushedRegion& pushed : pushedAnchors_) {
        if (pushed.stack == replaced) pushed.stack = currentStack_.get();
    }
}

void KRSyntaxParser::tokenizeCapture(KRSyntaxNode* rule, const std::optional<std::string>& scope,
                                     size_t byteStart, size_t byteEnd) {
    // Capture rules whose matches hold captures with rules again go no deeper than this.
    if (captureDepth_ >= kMaximumCaptureDepth) return;
    ++captureDepth_;
    const KRSyntaxParserStack::Ref outer = currentStack_;
    const size_t position = position_, subjectEnd = subjectEnd_, anchor = anchor_;
    const uint32_t lineOffset = lineOffset_;
    const size_t pushed = pushedAnchors_.size();
    std::vector<const KRSyntaxNode*> emptyBeginRules;
    emptyBeginRules.swap(emptyBeginRules_);

    auto names = std::make_shared<KRSyntaxParserScopeNames>();
    names->name = scope;
    currentStack_ = currentStack_->push(
        std::make_shared<const KRSyntaxParserStackEntry>(rule, nullptr, false, false, names));
    const KRSyntaxParserStack::Ref captureLevel = currentStack_;
    position_ = byteStart;
    lineOffset_ = line_.lineOffset(byteStart);
    subjectEnd_ = byteEnd;
    anchor_ = kNoAnchor;
    tokenize();
    // Regions the capture's rules opened end with it.
    const uint32_t end = line_.lineOffset(byteEnd);
    for (; currentStack_ != captureLevel && !currentStack_->isEmpty(); currentStack_ = currentStack_->pop())
        reportEntryEnd(*currentStack_->peek(), end);

    currentStack_ = outer;
    position_ = position;
    lineOffset_ = lineOffset;
    subjectEnd_ = subjectEnd;
    anchor_ = anchor;
    pushedAnchors_.resize(pushed);
    emptyBeginRules_.swap(emptyBeginRules);
    injectionStack_.reset();
    --captureDepth_;
}

void KRSyntaxParser::reportEntryStart(const KRSyntaxParserStackEntry& entry, uint32_t position) {
    if (entry.name()) reportStart(scopeNameOf(entry, false), position);
    if (entry.contentName()) reportStart(scopeNameOf(entry, true), position);
}

void KRSyntaxParser::reportEntryEnd(const KRSyntaxParserStackEntry& entry, uint32_t position) {
    if (entry.contentName()) reportEnd(scopeNameOf(entry, true), position);
    if (entry.name()) reportEnd(scopeNameOf(entry, false), position);
}

const std::optional<std::string>& KRSyntaxParser::intern(const std::optional<std::string>& scope) {
    if (!scope) return kNoScope;
    auto it = internedScopes_.find(*scope);
    if (it == internedScopes_.end())
        it = internedScopes_.emplace(*scope, std::make_unique<const std::optional<std::string>>(scope)).first;
    return *it->second;
}

const std::optional<std::string>& KRSyntaxParser::scopeNameOf(const KRSyntaxParserStackEntry& entry,
                                                              bool content) {
    const std::optional<std::string>& scope = content ? entry.contentName() : entry.name();
    // An entry's own names may go with the entry; the rule's live as long as the grammar.
    return entry.scopeNames() ? intern(scope) : scope;
}

const std::vector<const KRSyntaxInjection*>& KRSyntaxParser::activeInjections() {
    KRSyntaxDefinitionCollection* collection = documentGrammar_->syntaxDefinitionCollection();
    const uint64_t generation = collection ? collection->generation() : 0;
    InjectionSource& source = injectionSource_;
    if (source.grammar != documentGrammar_ || source.generation != generation) {
        source = InjectionSource();
        source.grammar = documentGrammar_;
        source.generation = generation;
        if (collection && documentGrammar_->scopeName()) {
            for (KRSyntaxNode* grammar : collection->injectionGrammarsFor(*documentGrammar_->scopeName()))
                KRSyntaxNode::addInjections(source.injections, *grammar->injectionSelector(), grammar);
        }
        source.any = !source.injections.empty() || !documentGrammar_->injections().empty();
        selectorNames_.clear();
        const KRSyntaxNode::Injections* injectionLists[] = {&documentGrammar_->injections(),
                                                            &source.injections};
        for (const KRSyntaxNode::Injections* injections : injectionLists) {
            for (const KRSyntaxInjection& injection : *injections) {
                for (const KRScopeSelectorOrPart& part : injection.selector->scopeSelectorOrParts()) {
                    for (const KRScopeSelectorComponent& component : part.scopeSelectorComponents) {
                        selectorNames_.insert(selectorNames_.end(), component.scopeSelectorAndParts.begin(),
                                              component.scopeSelectorAndParts.end());
                        if (!component.isGroup()) continue;
                        for (const KRScopeSelectorInnerOrPart& inner : *component.scopeSelectorInnerOrParts)
                            selectorNames_.insert(selectorNames_.end(), inner.scopeSelectorAndParts.begin(),
                                                  inner.scopeSelectorAndParts.end());
                    }
                }
            }
        }
        std::sort(selectorNames_.begin(), selectorNames_.end());
        selectorNames_.erase(std::unique(selectorNames_.begin(), selectorNames_.end()), selectorNames_.end());
        // Lines and rule sets kept before may have missed a grammar injected since.
        lineMemo_.clear();
        ruleSets_.clear();
        injectionListIds_.clear();
        injectionLists_.assign(1, {});
        activeInjectionsId_ = 0;
        forgetScopePaths();
    }
    if (!source.any) {
        activeInjections_.clear();
        activeInjectionsId_ = 0;
        return activeInjections_;
    }
    if (injectionStack_ == currentStack_) return activeInjections_;
    injectionStack_ = currentStack_;
    const KRScopePathTable::Id path = selectedPathOf(scopePathOf(currentStack_));
    if (path >= injectionListOfPath_.size()) injectionListOfPath_.resize(path + 1, kUnknownList);
    uint32_t& list = injectionListOfPath_[path];
    if (list == kUnknownList) {
        selectedPathTable_.names(path, scopePath_);
        std::vector<const KRSyntaxInjection*> active;
        const KRSyntaxScopeScorer scorer;
        // Both lists are in priority order; merged, "L:" entries still come first.
        const KRSyntaxNode::Injections* lists[] = {&documentGrammar_->injections(), &source.injections};
        for (int priority = -1; priority <= 1; ++priority) {
            for (const KRSyntaxNode::Injections* injections : lists) {
                for (const KRSyntaxInjection& injection : *injections) {
                    if (injection.priority == priority &&
                        scorer.scopeSelector(*injection.selector, scopePath_))
                        active.push_back(&injection);
                }
            }
        }
        // Lists are numbered, and rule lists kept per number; 0 is the empty list.
        list = 0;
        if (!active.empty()) {
            auto [it, added] = injectionListIds_.try_emplace(active, uint32_t(injectionLists_.size()));
            if (added) injectionLists_.push_back(std::move(active));
            list = it->second;
        }
    }
    if (list != activeInjectionsId_) {
        activeInjectionsId_ = list;
        activeInjections_ = injectionLists_[list];
    }
    return activeInjections_;
}

KRScopePathTable::Id KRSyntaxParser::scopePathOf(const KRSyntaxParserStack::Ref& stack) {
    // The links from the top down to the first one whose path is known (or the bottom), then their paths
    // from there up. Links keep their paths in a small table holding them, so an address is not reused.
    static thread_local std::vector<const KRSyntaxParserStack::Ref*> links;
    links.clear();
    KRScopePathTable::Id path = KRScopePathTable::kEmptyPath;
    for (const KRSyntaxParserStack::Ref* link = &stack; !(*link)->isEmpty(); link = &(*link)->pop()) {
        const KnownPath& known = knownPaths_[knownPathSlot(link->get())];
        if (known.stack == *link) {
            path = known.path;
            break;
        }
        links.push_back(link);
    }
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        const KRSyntaxParserStackEntry& entry = *(**link)->peek();
        if ((**link)->pop()->isEmpty()) {
            // The grammar's root: its scope name.
            KRSyntaxNode* root = entry.syntaxNode() ? entry.syntaxNode()->node() : nullptr;
            if (root && root->scopeName()) path = scopePathTable_.child(path, *root->scopeName());
        } else {
            if (entry.name()) path = scopePathTable_.child(path, *scopeNameOf(entry, false));
            if (entry.contentName()) path = scopePathTable_.child(path, *scopeNameOf(entry, true));
        }
        knownPaths_[knownPathSlot((*link)->get())] = {**link, path};
    }
    return path;
}

KRScopePathTable::Id KRSyntaxParser::selectedPathOf(KRScopePathTable::Id path) {
    if (path == KRScopePathTable::kEmptyPath) return KRScopePathTable::kEmptyPath;
    if (path < selectedPathOfPath_.size() && selectedPathOfPath_[path] != kUnknownList)
        return selectedPathOfPath_[path];
    const KRScopePathTable::Id parent = selectedPathOf(scopePathTable_.parent(path));
    const std::string& scope = scopePathTable_.scope(path);
    // The scorer skips a scope that no name of a selector begins; one that a name begins without ending at
    // a dot ("string" and "stringy") decides too, so it is kept.
    bool selected = false;
    for (const std::string& word : KRScopeSelector::andSplitString(scope)) {
        selected = selected || std::any_of(selectorNames_.begin(), selectorNames_.end(),
                                           [&](const std::string& name) { return word.starts_with(name); });
    }
    const KRScopePathTable::Id result = selected ? selectedPathTable_.child(parent, scope) : parent;
    if (path >= selectedPathOfPath_.size()) selectedPathOfPath_.resize(path + 1, kUnknownList);
    selectedPathOfPath_[path] = result;
    return result;
}

size_t KRSyntaxParser::knownPathSlot(const KRSyntaxParserStack* stack) {
    return (reinterpret_cast<uintptr_t>(stack) >> 4) % kKnownPaths;
}

void KRSyntaxParser::forgetScopePaths() {
    scopePathTable_.clear();
    selectedPathTable_.clear();
    selectedPathOfPath_.clear();
    injectionListOfPath_.clear();
    for (KnownPath& known : knownPaths_)
        known = KnownPath();
    injectionStack_.reset();
}

// \G stands where the last begin or while match ended (the anchor), and only there: a search that starts
// elsewhere (a later chunk of the rule search, or the same place after a match rule) must not let it match.
unsigned KRSyntaxParser::anchorOptions(size_t from) const {
    return from == position_ && from == anchor_ ? KRRegexSearchOptionNone : KRRegexSearchOptionNotAtStart;
}

void KRSyntaxParser::didConsumeText() {
    emptyBeginRules_.clear();
    // Only the top entries can carry the mark: every non-empty match clears it from them, so entries pushed
    // later sit above. Marked entries are replaced by unmarked ones; shared older stacks stay as they are.
    std::vector<KRSyntaxParserStack::Ref> marked;
    while (currentStack_->peek()->openedOnEmptyText()) {
        marked.push_back(currentStack_);
        currentStack_ = currentStack_->pop();
    }
    for (auto link = marked.rbegin(); link != marked.rend(); ++link) {
        currentStack_ = currentStack_->push((*link)->peek()->withoutEmptyTextMark());
        // The anchor to give back belongs to the new link now.
        for (PushedRegion& pushed : pushedAnchors_) {
            if (pushed.stack == link->get()) pushed.stack = currentStack_.get();
        }
    }
}

bool KRSyntaxParser::syntaxNodeHasEndMatchWithBackReference(KRSyntaxNode* node) {
    const bool isWhile = node->isWhileRule();
    if (isWhile ? node->whileRegEx() : node->endRegEx()) return false;
    const std::optional<std::string>& source = isWhile ? node->whileString() : node->end();
    if (!source) return false;
    if (KRSyntaxBackReferences::containsBackReference(*source)) return true;
    if (failedEndExpressions_.count(node)) return false;
    std::string error;
    std::shared_ptr<const KRRegularExpression> expression =
        KRRegularExpression::compile(*source, kEndExpressionOptions, &error);
    if (!expression) {
        KRLog("error '%s' compiling expression %s", error.c_str(), source->c_str());
        failedEndExpressions_.insert(node);
        return false;
    }
    if (isWhile)
        node->setWhileRegEx(std::move(expression));
    else
        node->setEndRegEx(std::move(expression));
    return false;
}

std::shared_ptr<const KRRegularExpression> KRSyntaxParser::endExpressionWithBeginMatch(
    KRSyntaxNode* node, const std::shared_ptr<const KRSyntaxParserMatchResult>& beginMatch, bool isWhile) {
    if (auto expression = isWhile ? node->whileRegEx() : node->endRegEx()) return expression;
    const std::optional<std::string>& pattern = isWhile ? node->whileString() : node->end();
    if (!pattern || failedEndExpressions_.count(node)) return nullptr;
    for (auto it = builtEndExpressions_.begin(); it != builtEndExpressions_.end(); ++it) {
        if (it->node == node && it->isWhile == isWhile && it->beginMatch == beginMatch) {
            std::rotate(builtEndExpressions_.begin(), it, it + 1);
            return builtEndExpressions_.front().expression;
        }
    }
    bool replaced = false;
    const std::string source = KRSyntaxBackReferences::expand(*pattern, beginMatch.get(), replaced);
    std::string error;
    std::shared_ptr<const KRRegularExpression> expression =
        KRRegularExpression::compile(source, kEndExpressionOptions, &error);
    if (!expression) KRLog("error '%s' compiling expression %s", error.c_str(), source.c_str());
    if (!replaced) {
        // Nothing of the begin match went in: the expression serves every region of this rule.
        if (!expression)
            failedEndExpressions_.insert(node);
        else if (isWhile)
            node->setWhileRegEx(expression);
        else
            node->setEndRegEx(expression);
        return expression;
    }
    if (builtEndExpressions_.size() == kMaximumBuiltEndExpressions) builtEndExpressions_.pop_back();
    builtEndExpressions_.insert(builtEndExpressions_.begin(),
                                BuiltEndExpression{node, isWhile, beginMatch, expression});
    return expression;
}

void KRSyntaxParser::endMatchWithBeginMatch(
    KRSyntaxNode* node, const std::shared_ptr<const KRSyntaxParserMatchResult>& beginMatch,
    EndMatch& endMatch) {
    recycle(endMatch.match);
    endMatch = EndMatch();
    std::shared_ptr<const KRRegularExpression> expression = endExpressionWithBeginMatch(node, beginMatch);
    endMatch.state = EndMatch::State::NotFound;
    endMatch.searchedFrom = position_;
    // \G anchors at the position searched from, so only without it does a miss stay a miss further on.
    endMatch.stillNotFoundLater = !expression || !expression->anchorsAtSearchStart();
    if (!expression) return;
    std::unique_ptr<KRRegexRegion> region = takeRegion();
    if (!expression->search(subject(), position_, subjectEnd_, *region, anchorOptions(position_))) {
        spareRegions_.push_back(std::move(region));
        return;
    }
    endMatch.state = EndMatch::State::Found;
    endMatch.match.region = std::move(region);
    endMatch.match.expression = expression.get();
    endMatch.match.ownedExpression = std::move(expression);
}

KRSyntaxParser::RunningMean KRSyntaxParser::runningMeanOf(const KRSyntaxNode* node) {
    RunningMean mean{node->averageMatchDistance(), 0};
    const float average =
        std::isfinite(mean.distance.cumulativeAverage) ? mean.distance.cumulativeAverage : 0;
    mean.chunkSize = static_cast<uint32_t>(std::clamp(std::ceil(average), 0.0f, float(1u << 30)));
    if (mean.chunkSize == 0) mean.chunkSize = mean.distance.valueCount > 0 ? 1 : kInitialChunkSize;
    if (mean.distance.valueCount > kMaximumMatchDistanceCount) mean.distance = {float(mean.chunkSize), 1};
    return mean;
}

void KRSyntaxParser::rememberMatchDistance(KRSyntaxNode* node, const RunningMean& mean,
                                           std::optional<size_t> matchStart) const {
    const float value = matchStart ? float(line_.lineOffset(*matchStart) - lineOffset_) : kMissDistance;
    const float count = float(mean.distance.valueCount);
    node->setAverageMatchDistance(
        {(value + mean.distance.cumulativeAverage * count) / (count + 1), mean.distance.valueCount + 1});
}

bool KRSyntaxParser::firstPatternMatchUntil(KRSyntaxNode* node, size_t limit, RuleMatch& result) {
    // The search runs at the limit too: at the subject's end a begin rule may still open a region on the
    // empty text there, as in the reference engine (a fence's embedded code region opens at the end of the
    // fence's line, which its begin match took whole). Such a search on no text leaves the mean alone.
    if (position_ > limit) return false;
    const KRSyntaxNode::Patterns* patterns = node->patterns();
    const std::vector<const KRSyntaxInjection*>& injections = activeInjections_;
    if (!patterns && injections.empty()) return false;
    const RunningMean mean = runningMeanOf(node);
    if (subjectEnd_ <= longLineLength_) {
        bool found = false;
        if (firstPatternMatchInSet(node, limit, result, found)) {
            if (position_ < limit)
                rememberMatchDistance(node, mean, found ? std::optional(result.match.begin()) : std::nullopt);
            return found;
        }
    } else {
        // The chunked search does not note what its includes resolved to; a line it searched is not kept.
        recording_ = false;
    }
    Chunk chunk;
    for (size_t start = position_;;) {
        chunk.start = start;
        chunk.end = std::min(limit, line_.advance(start, mean.chunkSize));
        chunk.limit = limit;
        // Injected rules compete in priority order around the context's own ("L:" ones before them); a
        // later list only wins with an earlier match.
        bool done = false;
        for (int priority = -1; priority <= 1 && !done; ++priority) {
            chunk.priority = priority;
            if (priority == 0 && patterns) {
                // The context's own patterns are searched: reaching them again through an include adds
                // nothing.
                visitedContainers_.assign(1, node);
                searchChunk(*patterns, chunk);
            }
            for (const KRSyntaxInjection* injection : injections) {
                KRSyntaxNode* injected = injection->rule ? injection->rule->node() : nullptr;
                const KRSyntaxNode::Patterns* injectedPatterns = injected ? injected->patterns() : nullptr;
                if (injection->priority != priority || !injectedPatterns) continue;
                visitedContainers_.assign(1, injected);
                searchChunk(*injectedPatterns, chunk);
            }
            done = chunk.found && chunk.bestStart == chunk.start;
        }
        if (chunk.found) {
            if (position_ < limit) rememberMatchDistance(node, mean, chunk.bestStart);
            result = std::move(chunk.best);
            return true;
        }
        if (chunk.end >= limit) break;
        start = chunk.end;
    }
    if (position_ < limit) rememberMatchDistance(node, mean, std::nullopt);
    return false;
}

bool KRSyntaxParser::firstPatternMatchInSet(KRSyntaxNode* node, size_t limit, RuleMatch& result,
                                            bool& found) {
    // The context's own rules are searched together; injected ones, which rarely match, one by one through
    // the searches kept for the line, so that they cost about one search per line instead of a try at every
    // position of every search.
    const RuleSet& rules = ruleSetFor(node, nullptr);
    if (!noteRuleSetDependencies(rules) || !rules.set) return false;
    size_t start = 0;
    int index = RuleSet::kNone;
    const RuleSet::Narrowed* narrowed = narrowedFor(rules);
    KRRegexSet* set = narrowed ? narrowed->set.get() : rules.set.get();
    if (node->patterns() && set) {
        index = set->search(subject(), position_, anchorOptions(position_), start);
        if (index == KRRegexSet::kGaveUp) return false;
    }
    const bool ownFound = index >= 0 && start <= limit;
    if (!activeInjections_.empty()) {
        const RuleSet& injected = ruleSetFor(nullptr, &activeInjections_);
        if (!noteRuleSetDependencies(injected)) return false;
        // An injected rule wins with an earlier match, or with an equal one when it is an "L:" rule.
        if (firstInjectedMatch(injected, ownFound ? start : limit, result)) {
            const size_t injectedStart = result.match.begin();
            if (!ownFound || injectedStart < start || result.priority < 0) {
                found = true;
                return true;
            }
            recycle(result.match);
        }
    }
    found = ownFound;
    if (!found) return true;
    return takeRuleFromSet(rules, *set, index, narrowed ? narrowed->entries[size_t(index)] : size_t(index),
                           start, result);
}

bool KRSyntaxParser::noteRuleSetDependencies(const RuleSet& rules) {
    // A line whose rules depend on more than the stack is kept only with what they depended on.
    if (rules.run != 0) recording_ = false;
    if (rules.baseCollection) {
        if (lineBaseCollection_ && lineBaseCollection_ != rules.baseCollection) recording_ = false;
        lineBaseCollection_ = rules.baseCollection;
        lineBase_ = rules.base;
    }
    return true;
}

bool KRSyntaxParser::firstInjectedMatch(const RuleSet& injected, size_t limit, RuleMatch& result) {
    SearchResult best;
    const RuleSetEntry* bestEntry = nullptr;
    // Injected rules are many and rarely match: a line is searched only with those it may match.
    if (injected.candidatesLine != lineGeneration_) {
        injected.candidatesLine = lineGeneration_;
        injected.candidates.clear();
        for (uint32_t index = 0; index < injected.entries.size(); ++index) {
            const RuleSetEntry& entry = injected.entries[index];
            const KRRegularExpression* expression = entry.isBegin ? entry.node->begin() : entry.node->match();
            if (lineMayMatch(cachedSearchFor(*expression, false), *expression))
                injected.candidates.push_back(index);
        }
    }
    for (uint32_t index : injected.candidates) {
        const RuleSetEntry& entry = injected.entries[index];
        // Match rules, and begin rules that opened a region on empty text since text was last consumed,
        // look for their first non-empty match (see searchLine).
        const bool notEmpty = !entry.isBegin || std::find(emptyBeginRules_.begin(), emptyBeginRules_.end(),
                                                          entry.node) != emptyBeginRules_.end();
        const KRRegularExpression* expression = entry.isBegin ? entry.node->begin() : entry.node->match();
        const SearchResult found = searchFrom(*expression, position_, notEmpty);
        if (!found.found || found.start > limit || (bestEntry && found.start >= best.start)) continue;
        best = found;
        bestEntry = &entry;
        if (found.start == position_) break; // nothing can beat a match where the search starts
    }
    if (!bestEntry) return false;
    recycle(result.match);
    result.match.region = takeRegion();
    result.match.region->copyFrom(*best.region);
    result.match.expression = bestEntry->isBegin ? bestEntry->node->begin() : bestEntry->node->match();
    result.rule = bestEntry->rule;
    result.isBegin = bestEntry->isBegin;
    result.priority = bestEntry->priority;
    return true;
}

const KRSyntaxParser::RuleSet::Narrowed* KRSyntaxParser::narrowedFor(const RuleSet& rules) {
    if (rules.narrowedLine == lineGeneration_) return rules.lineNarrowed;
    rules.narrowedLine = lineGeneration_;
    rules.lineNarrowed = nullptr;
    if (rules.narrowable.empty()) return nullptr;
    static thread_local std::vector<uint64_t> leftOut;
    leftOut.assign((rules.entries.size() + 63) / 64, 0);
    bool any = false;
    for (uint32_t index : rules.narrowable) {
        const RuleSetEntry& entry = rules.entries[index];
        const KRRegularExpression& expression = entry.isBegin ? *entry.node->begin() : *entry.node->match();
        if (lineMayMatch(cachedSearchFor(expression, false), expression)) continue;
        leftOut[index / 64] |= uint64_t(1) << (index % 64);
        any = true;
    }
    if (!any) return nullptr;
    auto it = std::find_if(rules.narrowed.begin(), rules.narrowed.end(),
                           [&](const RuleSet::Narrowed& narrowed) { return narrowed.leftOut == leftOut; });
    if (it == rules.narrowed.end()) {
        RuleSet::Narrowed narrowed;
        narrowed.leftOut = leftOut;
        std::vector<const KRRegularExpression*> expressions;
        for (uint32_t index = 0; index < rules.entries.size(); ++index) {
            if ((leftOut[index / 64] >> (index % 64)) & 1) continue;
            const RuleSetEntry& entry = rules.entries[index];
            narrowed.entries.push_back(index);
            expressions.push_back(entry.isBegin ? entry.node->begin() : entry.node->match());
        }
        if (!expressions.empty()) {
            narrowed.set = KRRegexSet::make(expressions);
            if (!narrowed.set) return nullptr; // the whole set, which the library took
        }
        if (rules.narrowed.size() < kMaximumNarrowedSets) {
            rules.narrowed.push_back(std::move(narrowed));
            it = rules.narrowed.end() - 1;
        } else {
            it = std::min_element(rules.narrowed.begin(), rules.narrowed.end(),
                                  [](const RuleSet::Narrowed& a, const RuleSet::Narrowed& b) {
                                      return a.lastUsed < b.lastUsed;
                                  });
            *it = std::move(narrowed);
        }
    }
    it->lastUsed = ++narrowedUses_;
    rules.lineNarrowed = &*it;
    return rules.lineNarrowed;
}

bool KRSyntaxParser::takeRuleFromSet(const RuleSet& rules, const KRRegexSet& set, int index,
                                     size_t entryIndex, size_t start, RuleMatch& result) {
    const RuleSetEntry& entry = rules.entries[entryIndex];
    std::unique_ptr<KRRegexRegion> region = takeRegion();
    set.copyRegion(index, *region);
    // The set searched without the not-empty condition of match rules (and of begin rules that opened a
    // region on empty text): a rule listed earlier, or a non-empty match of this one at the same place,
    // may still win, so an empty match of such a rule is left to the rule-by-rule search.
    if (size_t(region->end(0)) == start &&
        (!entry.isBegin ||
         std::find(emptyBeginRules_.begin(), emptyBeginRules_.end(), entry.node) != emptyBeginRules_.end())) {
        spareRegions_.push_back(std::move(region));
        return false;
    }
    recycle(result.match);
    result.rule = entry.rule;
    result.isBegin = entry.isBegin;
    result.priority = entry.priority;
    result.match.region = std::move(region);
    result.match.expression = entry.isBegin ? entry.node->begin() : entry.node->match();
    return true;
}

const KRSyntaxParser::RuleSet&
KRSyntaxParser::ruleSetFor(KRSyntaxNode* node, const std::vector<const KRSyntaxInjection*>* injections) {
    const RuleSetKey key{node, injections ? activeInjectionsId_ : 0};
    auto it = ruleSets_.find(key);
    if (it != ruleSets_.end()) {
        const RuleSet& rules = it->second;
        if ((rules.run == 0 || rules.run == run_) &&
            (!rules.baseCollection || KRSyntaxProxy::currentBaseNode(rules.baseCollection) == rules.base))
            return rules;
    }
    RuleSet& rules = ruleSets_[key];
    rules = RuleSet();
    if (node) {
        visitedContainers_.assign(1, node);
        if (const KRSyntaxNode::Patterns* patterns = node->patterns()) addRulesToSet(*patterns, rules, 0);
        std::vector<const KRRegularExpression*> expressions;
        expressions.reserve(rules.entries.size());
        for (const RuleSetEntry& entry : rules.entries)
            expressions.push_back(entry.isBegin ? entry.node->begin() : entry.node->match());
        rules.set = KRRegexSet::make(expressions);
        for (uint32_t index = 0; index < expressions.size(); ++index) {
            if (!expressions[index]->requiredText().clauses().empty()) rules.narrowable.push_back(index);
        }
    } else if (injections) {
        // The rules of the injections that apply, in the order they win ties: "L:" ones, then the others.
        for (const KRSyntaxInjection* injection : *injections) {
            KRSyntaxNode* injected = injection->rule ? injection->rule->node() : nullptr;
            const KRSyntaxNode::Patterns* patterns = injected ? injected->patterns() : nullptr;
            if (!patterns) continue;
            visitedContainers_.assign(1, injected);
            addRulesToSet(*patterns, rules, injection->priority);
        }
    }
    if (rules.baseCollection) rules.base = KRSyntaxProxy::currentBaseNode(rules.baseCollection);
    return rules;
}

template <typename Visit>
bool KRSyntaxParser::walkRules(const KRSyntaxNode::Patterns& patterns, Visit&& visit) {
    for (const KRSyntaxRuleRef& pattern : patterns) {
        KRSyntaxNode* node = pattern->node();
        const KRRegularExpression* expression = node ? node->match() : nullptr;
        const bool isBegin = node && !expression && node->begin();
        if (isBegin) expression = node->begin();
        if (!visit(pattern.get(), node, isBegin, expression)) return false;
        if (!node || expression) continue;
        // A container: its rules take part as if they stood here. A container reached a second time adds
        // nothing to what it gave the first time.
        if (std::find(visitedContainers_.begin(), visitedContainers_.end(), node) != visitedContainers_.end())
            continue;
        visitedContainers_.push_back(node);
        if (const KRSyntaxNode::Patterns* nested = node->patterns()) {
            if (!walkRules(*nested, visit)) return false;
        }
    }
    return true;
}

void KRSyntaxParser::addRulesToSet(const KRSyntaxNode::Patterns& patterns, RuleSet& rules, int priority) {
    walkRules(patterns, [&](KRSyntaxRule* pattern, KRSyntaxNode* node, bool isBegin,
                            const KRRegularExpression* expression) {
        if (!node) {
            if (dynamic_cast<KRSyntaxProxy*>(pattern)) rules.run = run_;
            return true;
        }
        // Follow the include's chain: one through "$base" changes with the document's grammar.
        KRSyntaxRule* link = pattern;
        for (int depth = 0; depth < 64 && link; ++depth) {
            auto* proxy = dynamic_cast<KRSyntaxProxy*>(link);
            if (!proxy) break;
            if (proxy->includeBase()) {
                rules.baseCollection = proxy->syntaxDefinitionCollection();
                break;
            }
            link = proxy->proxiedObject();
        }
        if (expression) rules.entries.push_back({pattern, node, isBegin, priority});
        return true;
    });
}

void KRSyntaxParser::searchChunk(const KRSyntaxNode::Patterns& patterns, Chunk& chunk) {
    walkRules(patterns, [&](KRSyntaxRule* pattern, KRSyntaxNode* node, bool isBegin,
                            const KRRegularExpression* expression) {
        if (!expression) return true;
        // Match rules, and begin rules that opened a region on empty text since text was last consumed,
        // look for their first non-empty match (see parseLine).
        const bool notEmpty = !isBegin || std::find(emptyBeginRules_.begin(), emptyBeginRules_.end(), node) !=
                                              emptyBeginRules_.end();
        const SearchResult found = searchFrom(*expression, chunk.start, notEmpty);
        if (!found.found) return true;
        const size_t start = found.start;
        // A match at the chunk's end waits for the next chunk, where it meets every other rule matching at
        // that place; only the last chunk takes it. So the chunk size never decides between rules.
        if (start > chunk.end || (start == chunk.end && chunk.end != chunk.limit)) return true;
        if (chunk.found && start >= chunk.bestStart) return true;
        if (!chunk.best.match.region) chunk.best.match.region = takeRegion();
        chunk.best.match.region->copyFrom(*found.region);
        chunk.best.rule = pattern;
        chunk.best.isBegin = isBegin;
        chunk.best.priority = chunk.priority;
        chunk.best.match.expression = expression;
        chunk.bestStart = start;
        chunk.found = true;
        // Nothing can beat a match at the chunk's start.
        return start != chunk.start;
    });
}

KRSyntaxParser::SearchResult KRSyntaxParser::searchFrom(const KRRegularExpression& expression, size_t from,
                                                        bool notEmpty) {
    CachedSearch& cached = cachedSearchFor(expression, notEmpty);
    if (!lineMayMatch(cached, expression)) return {};
    const unsigned emptiness = notEmpty ? KRRegexSearchOptionNotEmpty : KRRegexSearchOptionNone;
    // Where \G may match, a match starting here comes first; else the first match further on, where \G
    // cannot match, is the one found with \G switched off.
    const bool anchorHere =
        expression.anchorsAtSearchStart() && anchorOptions(from) == KRRegexSearchOptionNone;
    if (expression.matchesOnlyAtLineOrSearchStart()) {
        // Lines hold no line feed but the last, after which "^" does not match: only two places can match.
        if (from != 0 && !anchorHere) return {};
        if (!cached.anchoredRegion) cached.anchoredRegion = std::make_unique<KRRegexRegion>();
        const bool found =
            expression.matchAt(subject(), from, *cached.anchoredRegion, emptiness | anchorOptions(from)) >= 0;
        return {found, from, cached.anchoredRegion.get()};
    }
    if (anchorHere) {
        if (!cached.anchoredRegion) cached.anchoredRegion = std::make_unique<KRRegexRegion>();
        if (expression.matchAt(subject(), from, *cached.anchoredRegion, emptiness) >= 0)
            return {true, from, cached.anchoredRegion.get()};
    }
    const SearchResult result = keptSearchFrom(cached, expression, from, emptiness);
    if (!anchorHere || !result.found || result.start != from) return result;
    // Only where \G is switched off does it match here ("(?!\G)"): searched as it stands, and not kept.
    bool gaveUp = false;
    const bool found =
        expression.search(subject(), from, subjectEnd_, *cached.anchoredRegion, emptiness, &gaveUp);
    return {found, found ? size_t(cached.anchoredRegion->begin(0)) : 0, cached.anchoredRegion.get()};
}

KRSyntaxParser::CachedSearch& KRSyntaxParser::cachedSearchFor(const KRRegularExpression& expression,
                                                              bool notEmpty) {
    const size_t slot = size_t(expression.serialNumber()) * 2 + (notEmpty ? 1 : 0);
    if (slot >= searchCache_.size()) searchCache_.resize(slot + 1 + slot / 2);
    return searchCache_[slot];
}

bool KRSyntaxParser::lineMayMatch(CachedSearch& cached, const KRRegularExpression& expression) {
    // Most injected rules need a text that most lines lack: one look per line spares every search.
    if (cached.checkedLine != lineGeneration_) {
        cached.checkedLine = lineGeneration_;
        const KRRegexRequiredText& required = expression.requiredText();
        if (!required.clauses().empty() && linePairsLine_ != lineGeneration_) {
            linePairs_.reset(line_.text());
            linePairsLine_ = lineGeneration_;
        }
        cached.lineMayMatch = required.clauses().empty() || required.mayMatchIn(line_.text(), linePairs_);
    }
    return cached.lineMayMatch;
}

KRSyntaxParser::SearchResult KRSyntaxParser::keptSearchFrom(CachedSearch& cached,
                                                            const KRRegularExpression& expression,
                                                            size_t from, unsigned emptiness) {
    const bool notEmpty = emptiness & KRRegexSearchOptionNotEmpty;
    // The first match from an earlier start is still the first from here if it starts here or later, and no
    // match from an earlier start means none from here.
    if (cached.expression == &expression && cached.notEmpty == notEmpty && cached.line == lineGeneration_ &&
        cached.subjectEnd == subjectEnd_ && cached.searchedFrom <= from &&
        (!cached.found || cached.start >= from))
        return {cached.found, cached.start, cached.region.get()};
    if (!cached.region) cached.region = std::make_unique<KRRegexRegion>();
    bool gaveUp = false;
    cached.found = expression.search(subject(), from, subjectEnd_, *cached.region,
                                     emptiness | KRRegexSearchOptionNotAtStart, &gaveUp);
    cached.expression = &expression;
    cached.notEmpty = notEmpty;
    cached.searchedFrom = from;
    cached.subjectEnd = subjectEnd_;
    cached.start = cached.found ? static_cast<size_t>(cached.region->begin(0)) : 0;
    // A search that gave up tells nothing about other starts.
    cached.line = gaveUp ? 0 : lineGeneration_;
    return {cached.found, cached.start, cached.region.get()};
}

void KRSyntaxParser::parseCaptures(const KRSyntaxNode::Captures* captures, const KRSyntaxNode::Captures* more,
                                   const Match& match, uint32_t location, uint32_t end) {
    if ((!captures && !more) || location == end) return;
    const KRRegexRegion& region = *match.region;
    // Capture rules may parse captures again: this call's entries lie above the ones of the calls around it.
    const size_t base = captures_.size();
    const size_t matchBegin = match.begin(), matchEnd = match.end();
    // Both lists make one set of groups, so that their scopes nest with each other.
    for (const KRSyntaxNode::Captures* list : {captures, more}) {
        if (!list) continue;
        for (const KRSyntaxNodeCapture& capture : *list) {
            int group = -1;
            if (capture.captureIndex != KRNotFound) {
                if (capture.captureIndex < static_cast<uint32_t>(region.count()))
                    group = static_cast<int>(capture.captureIndex);
            } else if (match.expression) {
                const std::vector<int> numbers = match.expression->groupNumbersForName(capture.captureName);
                if (!numbers.empty() && numbers.front() < region.count()) group = numbers.front();
            }
            if (group < 0 || region.begin(group) < 0) continue; // a group that took no part
            const size_t byteStart = std::max(matchBegin, size_t(region.begin(group)));
            const size_t byteEnd = std::min(matchEnd, size_t(region.end(group)));
            if (byteStart >= byteEnd) continue;
            captures_.push_back({line_.lineOffset(byteStart), line_.lineOffset(byteEnd), byteStart, byteEnd,
                                 uint32_t(group), uint32_t(captures_.size() - base), &capture,
                                 &capture.scopeName});
        }
    }
    // Groups are numbered in the order of their opening parentheses, a nested group after the one around
    // it; so at equal starts the lower number opens first. Each capture nests in the ones open when it
    // starts: one that would run past such a one (look-arounds make that possible) is cut at its end, so
    // scopes always nest and positions never go back. A capture whose text is tokenized again with its
    // own rules holds what they found in the region's scopes only, as the reference engine has it: the
    // captures around it close before it and open again after it, and later captures start after it.
    std::sort(captures_.begin() + ptrdiff_t(base), captures_.end(), [](const Capture& a, const Capture& b) {
        return std::tie(a.start, a.group, a.index) < std::tie(b.start, b.group, b.index);
    });
    const size_t openBase = openCaptures_.size();
    uint32_t tokenizedUpTo = 0;
    size_t tokenizedUpToByte = 0;
    for (size_t i = base; i < captures_.size(); ++i) {
        Capture capture = captures_[i];
        if (capture.start < tokenizedUpTo) {
            if (capture.end <= tokenizedUpTo) continue;
            capture.start = tokenizedUpTo;
            capture.byteStart = tokenizedUpToByte;
        }
        while (openCaptures_.size() > openBase && openCaptures_.back().end <= capture.start) {
            reportEnd(*openCaptures_.back().scope, openCaptures_.back().end);
            openCaptures_.pop_back();
        }
        if (openCaptures_.size() > openBase && openCaptures_.back().end < capture.end) {
            capture.end = openCaptures_.back().end;
            capture.byteEnd = openCaptures_.back().byteEnd;
        }
        if (capture.capture->scopeNameHasCaptures)
            capture.scope =
                &intern(KRScopeNameCaptures::expand(*capture.capture->scopeName, subject(), region));
        if (capture.capture->rule) {
            for (size_t open = openCaptures_.size(); open > openBase; --open)
                reportEnd(*openCaptures_[open - 1].scope, capture.start);
            reportStart(*capture.scope, capture.start);
            tokenizeCapture(capture.capture->rule.get(), *capture.scope, capture.byteStart, capture.byteEnd);
            reportEnd(*capture.scope, capture.end);
            tokenizedUpTo = capture.end;
            tokenizedUpToByte = capture.byteEnd;
            // The captures around it that go on past it open again.
            size_t kept = openBase;
            for (size_t open = openBase; open < openCaptures_.size(); ++open) {
                if (openCaptures_[open].end <= capture.end) continue;
                reportStart(*openCaptures_[open].scope, capture.end);
                openCaptures_[kept++] = openCaptures_[open];
            }
            openCaptures_.resize(kept);
            continue;
        }
        reportStart(*capture.scope, capture.start);
        openCaptures_.push_back(capture);
    }
    while (openCaptures_.size() > openBase) {
        reportEnd(*openCaptures_.back().scope, openCaptures_.back().end);
        openCaptures_.pop_back();
    }
    captures_.resize(base);
}

void KRSyntaxParser::reportStart(const std::optional<std::string>& scope, uint32_t position) {
    if (recording_) recordedEvents_.push_back({&scope, position, true});
    if (delegate_) delegate_->didStartScope(*this, scope, position);
}

void KRSyntaxParser::reportEnd(const std::optional<std::string>& scope, uint32_t position) {
    if (recording_) recordedEvents_.push_back({&scope, position, false});
    if (delegate_) delegate_->didEndScope(*this, scope, position);
}

std::unique_ptr<KRRegexRegion> KRSyntaxParser::takeRegion() {
    if (spareRegions_.empty()) return std::make_unique<KRRegexRegion>();
    std::unique_ptr<KRRegexRegion> region = std::move(spareRegions_.back());
    spareRegions_.pop_back();
    return region;
}

void KRSyntaxParser::recycle(Match& match) {
    if (match.region) spareRegions_.push_back(std::move(match.region));
    match.expression = nullptr;
    match.ownedExpression.reset();
}

} // namespace kr
