#pragma once

#include "document/KRCompressingTreeList.h"
#include "document/KRDocumentLine.h"
#include "foundation/KRNotificationCenter.h"
#include "syntax/KRAttributedLine.h"
#include "syntax/KRHighlightReport.h"
#include "syntax/KRScopeTree.h"
#include "syntax/KRScopedLine.h"
#include "syntax/KRScopedLineStore.h"
#include "syntax/KRSymbolListItem.h"
#include "syntax/KRSyntaxParser.h"
#include "syntax/KRSyntaxParserDataSource.h"
#include "syntax/KRSyntaxParserDelegate.h"
#include "syntax/KRSyntaxParserStackInterner.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kr {

class KRSyntaxDefinitionCollection;
class KRSyntaxNode;
class KRSyntaxTheme;
class KRTextDocument;

// Keeps the highlighting of one document up to date while it is edited. It stores the parser stack at the
// end of every line, marks lines invalid as the document announces line changes, and re-parses from the
// first invalid line only until a line ends in the state it ended in before. Lines are numbered from 1.
//
// Locks: the highlighter's re-entrant lock serialises highlighting and invalidation; the cached lines have
// their own lock, held only for single reads and writes, so drawing and the symbol list never wait for a
// highlighting run. A highlighting call takes the document's lock before the highlighter's, the order in
// which the document's notifications arrive; a background run therefore highlights in bounded batches so
// that the document is never held for long.
class KRDocumentHighlighter : private KRSyntaxParserDataSource, private KRSyntaxParserDelegate {
public:
    // Greater than every line number: no line is left to highlight.
    static constexpr uint32_t kNoInvalidLine = UINT32_MAX;

    // The document must outlive the highlighter. collection resolves "$base" includes and gives the
    // symbol-list preferences; none: the shared collection.
    KRDocumentHighlighter(KRTextDocument& document, KRSyntaxNode* syntaxNode,
                          std::shared_ptr<KRSyntaxTheme> theme,
                          KRSyntaxDefinitionCollection* collection = nullptr);
    ~KRDocumentHighlighter() override;
    KRDocumentHighlighter(const KRDocumentHighlighter&) = delete;
    KRDocumentHighlighter& operator=(const KRDocumentHighlighter&) = delete;

    // Replaces the theme and drops every attribute cached in the scope tree.
    void setTheme(std::shared_ptr<KRSyntaxTheme> theme);
    std::shared_ptr<KRSyntaxTheme> theme() const;

    // Highlights invalid lines in order until none is left, count lines are done (0: no limit), more than
    // timeLimit seconds have passed (≤ 0: no limit) or cancelled is set (checked before every line).
    // Answers the number of lines highlighted; report, when given, receives which lines they were.
    uint32_t highlightUpToNumberOfLines(uint32_t count, double timeLimit,
                                        const std::atomic<bool>* cancelled = nullptr,
                                        KRHighlightReport* report = nullptr);
    // The slice run right after an edit whose first line is firstEditedLine: the invalid lines that follow on
    // from the first one without a gap (the edited lines and those whose start state they changed), within
    // the same limits. A gap ends it, since the lines after it are the background's (never highlighted, or
    // waiting since an earlier edit); an edit below the first invalid line highlights nothing, since its
    // line cannot be parsed before every invalid line above it. Answers the number of lines highlighted.
    uint32_t highlightEditedLines(uint32_t firstEditedLine, uint32_t count, double timeLimit,
                                  KRHighlightReport* report = nullptr);
    // Line n, highlighting every earlier invalid line first; none when the line does not exist.
    std::shared_ptr<const KRScopedLine> highlightLineWithNumber(uint32_t lineNumber);
    // The stored highlighting of line n, without parsing.
    std::shared_ptr<const KRScopedLine> highlightedLineIfAvailableWithNumber(uint32_t lineNumber) const;
    // Line n with its delimiter and attributes: its highlighting when stored, the theme's text attributes
    // otherwise. None when the line does not exist.
    std::optional<KRAttributedLine> attributedStringForLineNumber(uint32_t lineNumber, float textRectWidth,
                                                                  bool indentWrappedLines) const;

    // Forgets all highlighting; the next run starts at line 1.
    void invalidateHighlighting();
    // The symbols of the stored lines, in text order. Kept until the stored lines or the text change, so
    // showing the list again costs a copy, not a walk over every line.
    std::vector<KRSymbolListItem> symbolList() const;

    uint32_t firstInvalidLine() const;
    KRScopeTree& scopeTree() { return scopeTree_; }
    KRSyntaxNode* syntaxNode() const { return baseSyntaxNode_; }
    // The scope tree node at a document offset, from the stored highlighting; none when not highlighted.
    KRScopeTreeNode* scopeTreeNodeAtLocation(uint32_t location) const;

    std::string checkInvariants() const;

private:
    using StackRef = KRSyntaxParserStack::Ref;
    using ScopedLineRef = std::shared_ptr<const KRScopedLine>;

    std::optional<std::u16string_view> nextLineOrNilForSyntaxParser(KRSyntaxParser& parser) override;
    void didStartParsingWithScope(KRSyntaxParser&, const std::optional<std::string>&) override {}
    void didEndParsingWithScope(KRSyntaxParser&, const std::optional<std::string>&) override {}
    void didStartLine(KRSyntaxParser& parser, std::u16string_view line) override;
    void didStartScope(KRSyntaxParser& parser, const std::optional<std::string>& scope,
                       uint32_t position) override;
    void didEndScope(KRSyntaxParser& parser, const std::optional<std::string>& scope,
                     uint32_t position) override;
    void didEndLineWithStack(KRSyntaxParser& parser, const KRSyntaxParserStack::Ref& stack) override;

    void willChangeLineLength(const KRNotification& notification);
    void willRemoveLine(const KRNotification& notification);
    void didInsertLine(const KRNotification& notification);
    void rebuildLists();
    std::vector<KRSymbolListItem> collectSymbolList() const;

    // Highlights from firstInvalidLine_ while the limits allow, below `before` when that is given; with
    // withoutGap, only while each next invalid line follows the one just highlighted.
    uint32_t highlightInvalidLines(uint32_t count, double timeLimit, const std::atomic<bool>* cancelled,
                                   uint32_t before, KRHighlightReport* report, bool withoutGap = false);
    // Parses line n from the stored stack of line n - 1 and stores what changed.
    ScopedLineRef highlightLine(uint32_t lineNumber, const KRDocumentLineRef& line);
    void appendSegmentUpTo(uint32_t position);
    // Stores line n's highlighting and, when given, the stack it ends in.
    void setCachedLine(uint32_t lineNumber, const ScopedLineRef& line, const StackRef* endStack = nullptr);
    // The stack line n ends in (line 0: the initial one); none when not yet computed.
    StackRef storedStack(uint32_t lineNumber) const;
    KRScopeTreeNode* scopeNodeForStack(const StackRef& stack);

    KRTextDocument& document_;
    KRSyntaxNode* const baseSyntaxNode_;
    KRSyntaxDefinitionCollection& collection_;

    mutable std::recursive_mutex lock_;
    mutable std::mutex highlightedLinesLock_;
    KRCompressingTreeList<bool> isValidTreeList_;
    // Entry n: line n's highlighting, or none, and the parser stack at its end (entry 0: the initial
    // stack), or none where not yet computed. Kept compactly: lines are decoded when asked for.
    KRScopedLineStore highlightedLines_;
    // Counts the changes of highlightedLines_ (under its lock); the symbol list is kept for one count.
    uint64_t linesRevision_ = 0;
    mutable std::mutex symbolListLock_;
    mutable std::optional<uint64_t> symbolListRevision_;
    mutable std::vector<KRSymbolListItem> symbolList_;
    std::shared_ptr<KRSyntaxTheme> theme_;
    bool highlighting_ = false;
    std::atomic<uint32_t> firstInvalidLine_{1};
    StackRef initialSpanStack_;
    // The stacks stored for lines, one object per distinct state.
    KRSyntaxParserStackInterner stackInterner_;
    KRScopeTree scopeTree_;

    // The line being parsed.
    uint32_t lastPositionInLine_ = 0;
    std::shared_ptr<KRScopedLine> highlightedLine_;
    std::u16string currentLineText_;
    bool currentLineHanded_ = false;
    uint32_t currentLineLength_ = 0;
    uint32_t currentLineNumber_ = 0;
    StackRef startSpanStack_;
    StackRef endOfLineSpanStack_;
    StackRef lastSyntaxNodeStack_;
    KRScopeTreeNode* currentScope_ = nullptr;
    // For each scope started in this line and not yet ended: whether it had a name.
    std::vector<uint32_t> openedInLine_; // levels each start of this line added to the path
    std::unique_ptr<KRSyntaxParser> parser_;

    static constexpr bool needAddAttributesForTabs_ = true;

    KRObserverToken willChangeLengthObserver_;
    KRObserverToken willRemoveObserver_;
    KRObserverToken didInsertObserver_;
    KRObserverToken didRebuildObserver_;
};

} // namespace kr
