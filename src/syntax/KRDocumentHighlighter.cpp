/*
 * Keeps per-line syntax highlighting in step with a text document. The document's line
 * notifications mark lines invalid in isValidTreeList_ and drop their cached highlighting. The
 * highlighting calls then walk forward from firstInvalidLine_, and highlightLine parses each line
 * alone from the stack its predecessor ended in. The parser pulls the line text from this object
 * and reports scope starts and ends back to it, which build the line's segments against nodes of
 * scopeTree_. Each new end stack is compared with the stored one to decide whether the following
 * line must be parsed again. Readers take only highlightedLinesLock_ to copy out cached lines,
 * stacks and the theme, and the symbol list is rebuilt from the cached lines only when their
 * revision changes.
 */
#include "syntax/KRDocumentHighlighter.h"

#include "document/KRTextDocument.h"
#include "foundation/KRAssert.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxNode.h"
#include "syntax/KRSyntaxParserStackEntry.h"
#include "syntax/KRSyntaxPreferences.h"
#include "syntax/KRSyntaxSymbolListPreference.h"
#include "syntax/KRSyntaxTheme.h"

#include <algorithm>
#include <chrono>

namespace kr {

namespace {
// The value kept per line in isValidTreeList_; entry 0 stands for the initial state and is never
// parsed.
constexpr bool kValid = true;
constexpr bool kInvalid = false;

// Clears the per-call state however the call ends.
class HighlightingScope {
public:
    // Sets the flag on entry and, in the destructor, clears it and drops any half-built line, so a
    // run that ends early still leaves the asserts on !highlighting_ true for the next call.
    HighlightingScope(bool& highlighting, std::shared_ptr<KRScopedLine>& line)
        : highlighting_(highlighting), line_(line) {
        highlighting_ = true;
    }
    ~HighlightingScope() {
        highlighting_ = false;
        line_.reset();
    }

private:
    bool& highlighting_;
    std::shared_ptr<KRScopedLine>& line_;
};

// Yields null when the notification carries no line, the reference is empty or the line is already
// marked deleted, and every handler then ignores the notification.
const KRDocumentLineRef* lineOf(const KRNotification& notification) {
    const auto* line = notification.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
    return line && *line && !(*line)->deleted ? line : nullptr;
}
} // namespace

KRDocumentHighlighter::KRDocumentHighlighter(KRTextDocument& document, KRSyntaxNode* syntaxNode,
                                             std::shared_ptr<KRSyntaxTheme> theme,
                                             KRSyntaxDefinitionCollection* collection)
    : document_(document), baseSyntaxNode_(syntaxNode),
      collection_(collection ? *collection
                             : KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection()),
      theme_(std::move(theme)), initialSpanStack_(KRSyntaxParserStackEntry::initialStack(syntaxNode)),
      currentScope_(scopeTree_.rootNode()), parser_(std::make_unique<KRSyntaxParser>()) {
    // The parser pulls the line text through nextLineOrNilForSyntaxParser and reports scopes
    // through the delegate methods below, so both point back at this object.
    parser_->setDataSource(this);
    parser_->setDelegate(this);
    parser_->setBaseSyntaxNode(syntaxNode);
    // The lists are built under the document's lock so the line count cannot change before the
    // observers are added; rebuildLists then takes lock_, keeping the document-first order.
    std::lock_guard documentLock(document_.lock());
    rebuildLists();
    auto& center = KRNotificationCenter::defaultCenter();
    // The will-notifications arrive before the change, so a line's number still refers to the
    // layout the lists hold; a document rebuild forgets everything.
    willChangeLengthObserver_ =
        center.addObserver(KRTextDocumentWillChangeLineLengthNotification, &document_,
                           [this](const KRNotification& n) { willChangeLineLength(n); });
    willRemoveObserver_ = center.addObserver(KRTextDocumentWillRemoveLineNotification, &document_,
                                             [this](const KRNotification& n) { willRemoveLine(n); });
    didInsertObserver_ = center.addObserver(KRTextDocumentDidInsertLineNotification, &document_,
                                            [this](const KRNotification& n) { didInsertLine(n); });
    didRebuildObserver_ = center.addObserver(KRTextDocumentDidRebuildDocumentNotification, &document_,
                                             [this](const KRNotification&) { invalidateHighlighting(); });
}

KRDocumentHighlighter::~KRDocumentHighlighter() {
    // Stop observing before the lists go away: a notification in flight finishes first.
    willChangeLengthObserver_.reset();
    willRemoveObserver_.reset();
    didInsertObserver_.reset();
    didRebuildObserver_.reset();
}

void KRDocumentHighlighter::setTheme(std::shared_ptr<KRSyntaxTheme> theme) {
    // lock_ keeps the swap out of a highlighting run; readers take only the list lock, so each of
    // them sees either the old theme or the new one.
    std::lock_guard lock(lock_);
    {
        std::lock_guard listLock(highlightedLinesLock_);
        // The old theme goes after the list lock: nothing else may be locked under it.
        theme_.swap(theme);
    }
    // Cached attributes were computed from the old theme; clearing them makes the next drawing
    // compute them from the new one.
    scopeTree_.clearAttributedStringAttributes();
}

std::shared_ptr<KRSyntaxTheme> KRDocumentHighlighter::theme() const {
    // The shared pointer is copied under the lock, so a caller keeps its theme alive even if
    // setTheme swaps it away right after.
    std::lock_guard listLock(highlightedLinesLock_);
    return theme_;
}

uint32_t KRDocumentHighlighter::firstInvalidLine() const {
    // Readable without lock_; an acquire load pairs with the stores made while highlighting.
    return firstInvalidLine_.load(std::memory_order_acquire);
}

// Invalidation ----------------------------------------------------------------------------------------

void KRDocumentHighlighter::invalidateHighlighting() {
    // Document lock first, as every entry point takes it before lock_.
    std::lock_guard documentLock(document_.lock());
    rebuildLists();
}

void KRDocumentHighlighter::rebuildLists() {
    std::lock_guard lock(lock_);
    // lock_ is re-entrant, so a notification raised on the highlighting thread would get through
    // it; the assert catches a rebuild in the middle of a parse.
    KR_ASSERT(!highlighting_, "_highlighting == NO");
    const uint32_t lineCount = document_.lineCount();
    isValidTreeList_.removeAllObjects();
    isValidTreeList_.insertObject(kValid, KRRange{0, lineCount + 1});
    {
        std::lock_guard listLock(highlightedLinesLock_);
        // Every change to the stored lines bumps the revision, which makes symbolList recompute
        // its cached result.
        ++linesRevision_;
        highlightedLines_.removeAll();
        highlightedLines_.insertEmpty(0, lineCount + 1);
        highlightedLines_.replaceStackAtIndex(0, initialSpanStack_);
    }
    // With no last stack, the next didStartLine recomputes the scope node from its start stack;
    // the interned stacks belonged to the stored lines and go with them.
    lastSyntaxNodeStack_.reset();
    stackInterner_.clear();
    firstInvalidLine_ = 1;
}

void KRDocumentHighlighter::willChangeLineLength(const KRNotification& notification) {
    const KRDocumentLineRef* line = lineOf(notification);
    if (!line) return;
    std::lock_guard lock(lock_);
    KR_ASSERT(!highlighting_, "_highlighting == NO");
    // Line n's text is about to change, so its highlighting is dropped; its stored end stack
    // stays, so that after a re-parse an unchanged end state stops the work at that line.
    const uint32_t n = (*line)->lineNumber();
    if (n >= isValidTreeList_.count()) return;
    isValidTreeList_.replaceObjectAtIndex(n, kInvalid);
    setCachedLine(n, nullptr);
    firstInvalidLine_ = std::min(firstInvalidLine_.load(), n);
}

void KRDocumentHighlighter::willRemoveLine(const KRNotification& notification) {
    const KRDocumentLineRef* line = lineOf(notification);
    if (!line) return;
    std::lock_guard lock(lock_);
    KR_ASSERT(!highlighting_, "_highlighting == NO");
    const uint32_t n = (*line)->lineNumber();
    // Entry 0 is the initial state and no document line, so it is never removed.
    if (n == 0 || n >= isValidTreeList_.count()) return;
    isValidTreeList_.removeObjectAtIndex(n);
    {
        std::lock_guard listLock(highlightedLinesLock_);
        ++linesRevision_;
        highlightedLines_.removeAtIndex(n);
    }
    if (n < isValidTreeList_.count()) {
        // The successor now starts where the removed line started.
        isValidTreeList_.replaceObjectAtIndex(n, kInvalid);
        setCachedLine(n, nullptr);
    }
    firstInvalidLine_ = std::min(firstInvalidLine_.load(), n);
}

void KRDocumentHighlighter::didInsertLine(const KRNotification& notification) {
    const KRDocumentLineRef* line = lineOf(notification);
    if (!line) return;
    std::lock_guard lock(lock_);
    KR_ASSERT(!highlighting_, "_highlighting == NO");
    const uint32_t n = (*line)->lineNumber();
    // n may equal the count, appending after the last entry; the new entry has neither
    // highlighting nor a stack and will parse from line n - 1's stored stack.
    if (n == 0 || n > isValidTreeList_.count()) return;
    isValidTreeList_.insertObject(kInvalid, n);
    {
        std::lock_guard listLock(highlightedLinesLock_);
        ++linesRevision_;
        highlightedLines_.insertEmpty(n, 1);
    }
    firstInvalidLine_ = std::min(firstInvalidLine_.load(), n);
}

void KRDocumentHighlighter::setCachedLine(uint32_t lineNumber, const ScopedLineRef& line,
                                          const StackRef* endStack) {
    // A null line clears the highlighting; without endStack the stored end stack is kept as it
    // was.
    std::lock_guard listLock(highlightedLinesLock_);
    ++linesRevision_;
    highlightedLines_.replaceAtIndex(lineNumber, line);
    if (endStack) highlightedLines_.replaceStackAtIndex(lineNumber, *endStack);
}

KRDocumentHighlighter::StackRef KRDocumentHighlighter::storedStack(uint32_t lineNumber) const {
    // The stack is copied out under the list lock, so the caller may use it after the lock is
    // released.
    std::lock_guard listLock(highlightedLinesLock_);
    return highlightedLines_.stackAtIndex(lineNumber);
}

// Highlighting ----------------------------------------------------------------------------------------

uint32_t KRDocumentHighlighter::highlightUpToNumberOfLines(uint32_t count, double timeLimit,
                                                           const std::atomic<bool>* cancelled,
                                                           KRHighlightReport* report) {
    std::lock_guard documentLock(document_.lock());
    std::lock_guard lock(lock_);
    KR_ASSERT(!highlighting_, "_highlighting == NO");
    // kNoInvalidLine as `before` sets no upper bound on which lines may be highlighted.
    HighlightingScope scope(highlighting_, highlightedLine_);
    return highlightInvalidLines(count, timeLimit, cancelled, kNoInvalidLine, report);
}

uint32_t KRDocumentHighlighter::highlightEditedLines(uint32_t firstEditedLine, uint32_t count,
                                                     double timeLimit, KRHighlightReport* report) {
    std::lock_guard documentLock(document_.lock());
    std::lock_guard lock(lock_);
    KR_ASSERT(!highlighting_, "_highlighting == NO");
    if (firstInvalidLine_ < firstEditedLine) return 0;
    HighlightingScope scope(highlighting_, highlightedLine_);
    return highlightInvalidLines(count, timeLimit, nullptr, kNoInvalidLine, report, true);
}

uint32_t KRDocumentHighlighter::highlightInvalidLines(uint32_t count, double timeLimit,
                                                      const std::atomic<bool>* cancelled, uint32_t before,
                                                      KRHighlightReport* report, bool withoutGap) {
    // Each pass highlights firstInvalidLine_, which highlightLine moves forward. count and
    // cancellation are checked before a line and the time limit after it, so a run that is not
    // cancelled and has count left does at least one line however small the limit.
    const auto start = std::chrono::steady_clock::now();
    uint32_t done = 0, previous = 0;
    const uint32_t lineCount = document_.lineCount();
    while (firstInvalidLine_ != kNoInvalidLine && firstInvalidLine_ < before) {
        if (count != 0 && done >= count) break;
        if (cancelled && cancelled->load(std::memory_order_acquire)) break;
        const uint32_t n = firstInvalidLine_;
        if (withoutGap && done > 0 && n != previous + 1) break;
        previous = n;
        KRDocumentLineRef line = n >= 1 ? document_.documentLineAtIndex(n - 1) : nullptr;
        if (!line) {
            // Only a number past the last line means nothing is left; otherwise the invalid mark
            // stays for a later run.
            if (n > lineCount) firstInvalidLine_ = kNoInvalidLine;
            break;
        }
        // The previous line's object was moved out by highlightLine, so no line may still be under
        // construction.
        KR_ASSERT(!highlightedLine_, "_highlightedLine == nil");
        highlightLine(n, line);
        if (report) report->addLine(KRLineIndex(n - 1));
        ++done;
        if (timeLimit > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeLimit)
            break;
    }
    return done;
}

std::shared_ptr<const KRScopedLine> KRDocumentHighlighter::highlightLineWithNumber(uint32_t lineNumber) {
    std::lock_guard documentLock(document_.lock());
    std::lock_guard lock(lock_);
    KR_ASSERT(!highlighting_, "_highlighting == NO");
    HighlightingScope scope(highlighting_, highlightedLine_);
    // Below the first invalid line the stored result is current and is returned when present;
    // otherwise every invalid line before it is parsed first, without limits, so that its start
    // stack exists.
    if (lineNumber < firstInvalidLine_) {
        if (ScopedLineRef cached = highlightedLineIfAvailableWithNumber(lineNumber)) return cached;
    } else {
        highlightInvalidLines(0, 0, nullptr, lineNumber, nullptr);
    }
    KRDocumentLineRef line = lineNumber >= 1 ? document_.documentLineAtIndex(lineNumber - 1) : nullptr;
    if (!line) return nullptr;
    // A line that is already valid is parsed again only for the return value; highlightLine stores
    // nothing for it unless its end state changed.
    return highlightLine(lineNumber, line);
}

std::shared_ptr<const KRScopedLine> KRDocumentHighlighter::highlightLine(uint32_t lineNumber,
                                                                         const KRDocumentLineRef& line) {
    // The delegate callbacks fill this object while the parser runs; the parse starts from the
    // stack stored for line n - 1.
    highlightedLine_ = std::make_shared<KRScopedLine>();
    startSpanStack_ = storedStack(lineNumber - 1);
    // A line after an unparsed one has no start state; it cannot be parsed before its predecessor.
    KR_ASSERT(startSpanStack_, "startStack != nil");
    currentLineNumber_ = lineNumber;
    currentLineText_ = document_.stringOfLineIncludingDelimiter(line.get()).value_or(std::u16string());
    // The data source hands over the text once and then nothing, so the parser parses exactly this
    // one line.
    currentLineHanded_ = false;
    endOfLineSpanStack_.reset();
    parser_->continueParsingWithStack(startSpanStack_);
    // When the end stack is a new object it is interned, so equal states share one object;
    // remembering it lets the next line's didStartLine reuse the scope node when that line starts
    // from this same object.
    if (endOfLineSpanStack_ != startSpanStack_) {
        endOfLineSpanStack_ = stackInterner_.intern(endOfLineSpanStack_);
        lastSyntaxNodeStack_ = endOfLineSpanStack_;
    }

    ScopedLineRef scopedLine = std::move(highlightedLine_);
    highlightedLine_.reset();
    const StackRef stored = storedStack(lineNumber);
    const bool hasNext = lineNumber + 1 < isValidTreeList_.count();
    // Equal end states leave every later start state unchanged. Only the first invalid line is
    // then marked valid and stored, and the run jumps to the next invalid line anywhere below, or
    // to none.
    if (KRSyntaxParserStackEntry::stacksAreEqual(endOfLineSpanStack_, stored)) {
        if (lineNumber == firstInvalidLine_) {
            isValidTreeList_.replaceObjectAtIndex(lineNumber, kValid);
            setCachedLine(lineNumber, scopedLine);
            const uint32_t next = isValidTreeList_.indexOfObject(kInvalid);
            firstInvalidLine_ = next == KRNotFound ? kNoInvalidLine : next;
        }
    } else {
        isValidTreeList_.replaceObjectAtIndex(lineNumber, kValid);
        setCachedLine(lineNumber, scopedLine, &endOfLineSpanStack_);
        if (hasNext) {
            isValidTreeList_.replaceObjectAtIndex(lineNumber + 1, kInvalid);
            setCachedLine(lineNumber + 1, nullptr);
            firstInvalidLine_ = lineNumber + 1;
        } else {
            firstInvalidLine_ = kNoInvalidLine;
        }
    }
    currentLineText_.clear();
    startSpanStack_.reset();
    endOfLineSpanStack_.reset();
    return scopedLine;
}

std::optional<std::u16string_view> KRDocumentHighlighter::nextLineOrNilForSyntaxParser(KRSyntaxParser&) {
    // Returning none after the first call ends the parser's line loop.
    if (currentLineHanded_) return std::nullopt;
    currentLineHanded_ = true;
    return std::u16string_view(currentLineText_);
}

void KRDocumentHighlighter::didStartLine(KRSyntaxParser&, std::u16string_view line) {
    // Callbacks while no line is being built are ignored.
    if (!highlightedLine_) return;
    // Recomputing the scope node from the stack is needed only when this start stack is not the
    // object the previous parsed line ended in; in that case the node is already where that line
    // left it.
    if (!lastSyntaxNodeStack_ || startSpanStack_ != lastSyntaxNodeStack_)
        currentScope_ = scopeNodeForStack(startSpanStack_);
    lastPositionInLine_ = 0;
    openedInLine_.clear();
    // The length counts UTF-16 units, delimiter included, and bounds every segment of the line.
    currentLineLength_ = static_cast<uint32_t>(line.size());
}

void KRDocumentHighlighter::appendSegmentUpTo(uint32_t position) {
    // Example: last position 4 and position 10 add a segment of 6 units in the current scope; a
    // position at or before the last one adds nothing.
    const uint32_t end = std::min(position, currentLineLength_);
    if (lastPositionInLine_ < end) {
        highlightedLine_->addSegmentWithLength(end - lastPositionInLine_, currentScope_);
        lastPositionInLine_ = end;
    }
}

void KRDocumentHighlighter::didStartScope(KRSyntaxParser&, const std::optional<std::string>& scope,
                                          uint32_t position) {
    if (!highlightedLine_) return;
    // The text before the start still belongs to the enclosing scope.
    appendSegmentUpTo(position);
    // A capture without a name adds nothing to the path; its end must then not leave the node either.
    uint32_t levels = 0;
    // levels receives the number of tree levels entered, so the matching end can climb the same
    // number.
    if (scope) currentScope_ = currentScope_->subnodesWithScopeName(*scope, levels);
    openedInLine_.push_back(levels);
}

void KRDocumentHighlighter::didEndScope(KRSyntaxParser&, const std::optional<std::string>& scope,
                                        uint32_t position) {
    if (!highlightedLine_) return;
    appendSegmentUpTo(position);
    // Scopes nest, so an end pairs with the last start of this line, or else closes a region of an
    // earlier line, which entered one level per name of its scope.
    uint32_t levels = 0;
    if (!openedInLine_.empty()) {
        levels = openedInLine_.back();
        openedInLine_.pop_back();
    } else if (scope) {
        levels = KRScopeTreeNode::levelsOfScopeName(*scope);
    }
    // Climbing stops at the root, which has no parent.
    for (; levels > 0 && currentScope_->parent(); --levels)
        currentScope_ = currentScope_->parent();
}

void KRDocumentHighlighter::didEndLineWithStack(KRSyntaxParser&, const KRSyntaxParserStack::Ref& stack) {
    if (!highlightedLine_) return;
    // The rest of the line, up to its full length, takes the scope in effect at its end.
    appendSegmentUpTo(currentLineLength_);
    lastSyntaxNodeStack_ = stack;
    endOfLineSpanStack_ = stack;
}

KRScopeTreeNode* KRDocumentHighlighter::scopeNodeForStack(const StackRef& stack) {
    std::vector<const KRSyntaxParserStackEntry*> entries;
    // The stack is walked from top to bottom; the entries are then replayed from the bottom,
    // starting at the root, to rebuild the path in effect at the start of a line.
    for (const KRSyntaxParserStack* s = stack.get(); s && !s->isEmpty(); s = s->pop().get())
        entries.push_back(s->peek().get());
    KRScopeTreeNode* node = scopeTree_.rootNode();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        KRSyntaxNode* rule = *entry && (*entry)->syntaxNode() ? (*entry)->syntaxNode()->node() : nullptr;
        if (!rule) continue;
        uint32_t levels = 0;
        // A begin/end rule enters its name and then its content name; any other rule enters its
        // scope name. Entries without a rule add nothing.
        if (rule->beginString()) {
            if ((*entry)->name()) node = node->subnodesWithScopeName(*(*entry)->name(), levels);
            if ((*entry)->contentName()) node = node->subnodesWithScopeName(*(*entry)->contentName(), levels);
        } else if (rule->scopeName()) {
            node = node->subnodesWithScopeName(*rule->scopeName(), levels);
        }
    }
    return node;
}

// Readers ---------------------------------------------------------------------------------------------

std::shared_ptr<const KRScopedLine>
KRDocumentHighlighter::highlightedLineIfAvailableWithNumber(uint32_t lineNumber) const {
    std::lock_guard listLock(highlightedLinesLock_);
    // Entry 0 holds only the initial stack and has no line.
    if (lineNumber == 0) return nullptr;
    return highlightedLines_.lineAtIndex(lineNumber);
}

std::optional<KRAttributedLine>
KRDocumentHighlighter::attributedStringForLineNumber(uint32_t lineNumber, float textRectWidth,
                                                     bool indentWrappedLines) const {
    if (lineNumber == 0) return std::nullopt;
    std::optional<std::u16string> text = document_.stringOfLineIncludingDelimiterAtIndex(lineNumber - 1);
    if (!text) return std::nullopt;
    ScopedLineRef cached;
    std::shared_ptr<KRSyntaxTheme> theme;
    {
        // The line and the theme are read together, so the attributes come from the theme that was
        // current when the line was read.
        std::lock_guard listLock(highlightedLinesLock_);
        cached = highlightedLines_.lineAtIndex(lineNumber);
        theme = theme_;
    }
    KRAttributedLine line;
    if (cached) {
        line = cached->attributedStringWithString(*text, *theme, textRectWidth, indentWrappedLines);
    } else {
        line.string = std::move(*text);
        const uint32_t length = static_cast<uint32_t>(line.string.size());
        // Unhighlighted text gets one run over the whole line with the theme's plain attributes;
        // an empty line gets no run.
        if (length > 0) line.runs.push_back({{0, length}, theme->attributedStringAttributes()});
        line.paragraphStyle =
            theme->createParagraphStyleForString(line.string, textRectWidth, indentWrappedLines);
    }
    if (needAddAttributesForTabs_) {
        // Each tab is recorded as a one-unit range so the view can draw it.
        for (uint32_t i = 0; i < line.string.size(); ++i)
            if (line.string[i] == u'\t') line.invisibleTabs.push_back({i, 1});
    }
    return line;
}

KRScopeTreeNode* KRDocumentHighlighter::scopeTreeNodeAtLocation(uint32_t location) const {
    uint32_t lineNumber = 0, lineLocation = 0;
    {
        std::lock_guard documentLock(document_.lock());
        // The document's lock is held only to map the offset to its line and that line's start.
        KRDocumentLineRef line = document_.documentLineFromLocation(location);
        if (!line) return nullptr;
        lineNumber = line->lineNumber();
        lineLocation = line->location();
    }
    ScopedLineRef cached = highlightedLineIfAvailableWithNumber(lineNumber);
    // Example: offset 105 on a line starting at 100 asks the line for the node at 5.
    return cached ? cached->scopeTreeNodeAtLocation(location - lineLocation) : nullptr;
}

std::vector<KRSymbolListItem> KRDocumentHighlighter::symbolList() const {
    // Highlighting and edits take the document's lock first, so the lines stay as counted below.
    std::lock_guard documentLock(document_.lock());
    uint64_t revision;
    {
        std::lock_guard listLock(highlightedLinesLock_);
        revision = linesRevision_;
    }
    std::lock_guard symbolsLock(symbolListLock_);
    // symbolListLock_ makes concurrent callers wait for one collection; a matching revision
    // returns a copy of the kept list.
    if (symbolListRevision_ != revision) {
        symbolList_ = collectSymbolList();
        symbolListRevision_ = revision;
    }
    return symbolList_;
}

std::vector<KRSymbolListItem> KRDocumentHighlighter::collectSymbolList() const {
    std::lock_guard documentLock(document_.lock());
    const KRSyntaxPreferences& preferences = collection_.preferences();
    const std::u16string_view text = document_.text();
    // Walks the segments of the stored lines in order with at most one open symbol: a run of
    // segments whose scopes the preferences count as one symbol. A segment that does not continue
    // the run closes it at that segment's start.
    std::vector<KRSymbolListItem> items;
    struct OpenSymbol {
        const KRSyntaxSymbolListPreference* preference;
        KRScopeTreeNode* node;
        uint32_t location;
        uint32_t lineNumber;
    };
    std::optional<OpenSymbol> open;
    bool merging = false;
    // Closed text that is empty is skipped. When not merging, the transformed text becomes a new
    // item if it is non-empty and shown, and merging starts; a later symbol closed before any
    // segment without a preference is appended to that item. Example: ranges 10+4 and 14+3 give
    // 10+7.
    const auto close = [&](uint32_t end) {
        const KRRange range{open->location, end - open->location};
        const std::u16string_view symbolText = text.substr(range.location, range.length);
        if (symbolText.empty()) return;
        if (!merging) {
            std::u16string transformed = open->preference->transformSymbolString(symbolText);
            if (transformed.empty()) {
                merging = false;
            } else if (open->preference->showInSymbolList()) {
                items.push_back({std::move(transformed), open->lineNumber, open->node, range});
                merging = true;
            }
        } else if (!items.empty()) {
            KRSymbolListItem& last = items.back();
            std::u16string transformed =
                open->preference->transformSymbolString(last.symbol + std::u16string(symbolText));
            if (!transformed.empty()) {
                last.symbol = std::move(transformed);
                const uint32_t start = std::min(last.range.location, range.location);
                const uint32_t stop = std::max(last.range.end(), range.end());
                last.range = {start, stop - start};
            }
        }
    };
    uint32_t lastEnd = 0;
    const uint32_t lineCount = document_.lineCount();
    KRScopedLine cached;
    for (uint32_t n = 1; n <= lineCount; ++n) {
        {
            // Decoded without keeping it: the few lines kept as objects are those on screen.
            std::lock_guard listLock(highlightedLinesLock_);
            // Lines with no stored highlighting are skipped, and an open symbol stays open across
            // them.
            if (!highlightedLines_.copyLineAtIndex(n, cached)) continue;
        }
        KRDocumentLineRef line = document_.documentLineAtIndex(n - 1);
        if (!line) break;
        const uint32_t lineStart = line->location();
        uint32_t offset = 0;
        for (const KRScopedLineSegment& segment : cached.lineSegments()) {
            // The offset within the line adds up segment lengths; the position is clamped to the
            // text length.
            const uint32_t here = std::min<uint32_t>(lineStart + offset, static_cast<uint32_t>(text.size()));
            // A segment whose scope the open symbol's preference accepts extends the symbol.
            if (open && preferences.symbolListPreference(*open->preference, segment.scopeTreeNode->scope())) {
                offset += segment.length;
                continue;
            }
            if (open) close(here);
            if (const KRSyntaxSymbolListPreference* preference =
                    segment.scopeTreeNode->symbolListPreference(preferences)) {
                open = OpenSymbol{preference, segment.scopeTreeNode, here, n};
            } else {
                open.reset();
                merging = false;
            }
            offset += segment.length;
        }
        // The end of the last stored line closes a symbol still open after the loop.
        lastEnd = std::min<uint32_t>(lineStart + offset, static_cast<uint32_t>(text.size()));
    }
    if (open) close(lastEnd);
    return items;
}

std::string KRDocumentHighlighter::checkInvariants() const {
    // Both lists must hold one entry per line plus the initial entry; answers the first failure
    // found, or the nested checks' result, which is empty when all hold.
    std::lock_guard lock(lock_);
    const uint32_t expected = document_.lineCount() + 1;
    if (isValidTreeList_.count() != expected) return "isValidTreeList count";
    {
        std::lock_guard listLock(highlightedLinesLock_);
        if (highlightedLines_.count() != expected) return "highlightedLines count";
        std::string lines = highlightedLines_.checkInvariants();
        if (!lines.empty()) return lines;
    }
    return isValidTreeList_.checkInvariants();
}

} // namespace kr
