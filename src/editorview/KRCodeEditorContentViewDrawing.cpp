// KRCodeEditorContentView: drawing the text, the gutter, the selection and the marked text into a tile.

#include "editorview/KRCodeEditorContentView.h"

#include "editing/KRCodeEditorContentModel.h"

#include "document/KRHeightTree.h"
#include "document/KRTextDocument.h"
#include "editorview/KRQtColor.h"
#include "editorview/KRQtFontSystem.h"
#include "editorview/KRQtLineLayout.h"
#include "editorview/KRRoundedRects.h"
#include "syntax/KRSyntaxTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

namespace kr {

namespace {

// Both spans are half-open and touching ends do not count: range {3,2} covers 3 and 4, so with
// start 5 the test 5 > 5 fails. An empty range counts only when it lies strictly inside start …
// end.
bool overlaps(KRRange range, uint32_t start, uint32_t end) {
    return range.location < end && range.end() > start;
}

} // namespace

// Tile drawing, which may run away from the GUI thread under the cancellation flag. When a drawn
// line's height differed from the height tree, the flag is set and the correction timer is started
// through a queued call, so that QTimer::start runs on the timer's own thread.
void KRCodeEditorContentView::drawScaledContent(QPainter& painter, const QRectF& clip,
                                                const std::atomic<bool>& cancelled) {
    if (drawWithClipRect(painter, clip, false, nullptr, &cancelled)) {
        heightsChanged_ = true;
        QMetaObject::invokeMethod(&heightCorrectionTimer_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    }
}

// Fills the clip, draws the gutter separator, and walks the lines from the first one meeting the
// clip down to its bottom. On the way it stores each line's measured height and gathers the
// selection and marked-text pieces. The bracket boxes, the gathered outlines and the caret are
// drawn after all the text, so they lie above it.
bool KRCodeEditorContentView::drawWithClipRect(QPainter& painter, const QRectF& clip, bool drawCaret,
                                               const KRCodeEditorSearchResult* searchResult,
                                               const std::atomic<bool>* cancelled) {
    // cancelled is null for callers that cannot cancel (magnifier, previews); a relaxed load is
    // enough because only the flag itself is read.
    const auto isCancelled = [&] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    KRCodeEditorGeometry& geometry = model_->geometry();
    KRTextDocument& document = model_->document();
    KRHeightTree& heights = model_->heightTree();
    const std::shared_ptr<KRSyntaxTheme> theme = model_->theme();
    const KREdgeInsets insets = geometry.edgeInsets();
    const KRSize cell = geometry.characterSize();
    const float ch = cell.height, cw = cell.width;
    const float textX = insets.left + geometry.gutterWidth();
    const float textWidth = geometry.textRectWidth();
    const KRSize canvas = geometry.canvasSize();
    // Without a theme, or where it leaves a colour unset, the fixed fallbacks are used.
    const QColor background = toQColor(theme ? theme->backgroundColor() : std::nullopt, Qt::white);
    const QColor foreground = toQColor(theme ? theme->foregroundColor() : std::nullopt, Qt::black);
    const QColor gutter = gutterColor();
    const QColor selectionColor =
        toQColor(theme ? theme->selectionColor() : std::nullopt, QColor(60, 140, 240));

    painter.fillRect(clip, background);
    const std::optional<float> separator = geometry.gutterSeparatorX();
    const bool lineNumbers = separator.has_value();
    QFont gutterFont;
    if (lineNumbers) {
        // The separator is only stroked when the clip reaches it; the +0.5 centres the 1-pixel pen
        // on a pixel column.
        if (clip.intersects(QRectF(0, 0, *separator + 1, canvas.height))) {
            painter.setPen(QPen(gutter, 1));
            painter.drawLine(QPointF(*separator + 0.5, 0), QPointF(*separator + 0.5, canvas.height));
        }
        if (theme && theme->normalFont()) {
            KRFontDescriptor small = *theme->normalFont();
            // Line numbers use 80 % of the theme's normal font; without one, gutterFont stays a
            // default QFont.
            small.pointSize *= 0.8f;
            gutterFont = fonts_.font(small);
        }
    }
    // Checked once after the fixed setup and again before every line; a cancelled draw reports the
    // heights corrected so far.
    if (isCancelled()) return false;

    const KRRange selection = model_->selectedRange();
    const std::optional<KRRange> marked = model_->markedRange();
    const bool hasMarked = marked && marked->length > 0;
    const std::shared_ptr<const std::vector<KRCodeEditorSearchResult>> sharedResults =
        model_->sharedSearchResults();
    const std::span<const KRCodeEditorSearchResult> results =
        sharedResults ? std::span<const KRCodeEditorSearchResult>(*sharedResults)
                      : std::span<const KRCodeEditorSearchResult>();
    const uint32_t lineCount = document.lineCount();

    // The first line meeting the clip; with a selection one more above, since its outline reaches down.
    float y = std::max(0.0f, static_cast<float>(clip.top()) - insets.top);
    // y is in text coordinates (top inset removed, clamped at 0); top is y plus whatever
    // lineIndexAtYOffset leaves in position, taken as the first line's top.
    float position = y;
    uint32_t index = heights.lineIndexAtYOffset(position);
    float top = y + position;
    // The extra line above is only taken when there is one and the found index is a real line.
    if (selection.length > 0 && index > 0 && index < lineCount) {
        --index;
        top -= heights.heightOfLineAtIndex(index);
    }

    // The caret's line, for the current-line band.
    std::optional<uint32_t> caretLine;
    // The band needs a caret (empty selection), the focus and a theme colour. lineNumber() counts
    // from 1, so 1 is taken off to compare it with the zero-based index in the loop.
    if (highlightCurrentLine_ && selection.length == 0 && focused_ && theme && theme->lineHighlightColor()) {
        std::lock_guard lock(document.lock());
        if (KRDocumentLineRef line = document.documentLineFromLocation(selection.location))
            caretLine = line->lineNumber() - 1;
    }

    // spaceMarks stays empty unless invisibles are shown; the layout receives it as is.
    std::optional<QColor> spaceMarks;
    if (showInvisibles_)
        spaceMarks = toQColor(theme ? theme->invisiblesColor() : std::nullopt, QColor(190, 190, 190));

    // Pieces from all lines are collected here and drawn in one pass after the loop.
    KRRoundedRects selectionOutline;
    KRRoundedRects markedOutline;
    struct SearchMark {
        QRectF rect;
        uint32_t visualLine;
        bool emphasised;
    };
    std::vector<SearchMark> searchMarks;
    const QColor highlight =
        toQColor(theme ? theme->searchHighlightColor() : std::nullopt, QColor(255, 220, 0));
    // On a dark background light letters lie on the mark: it is fainter there, and outlined in its own
    // colour rather than white.
    const bool darkBackground = background.lightnessF() < 0.5f;
    QColor markStroke = darkBackground ? highlight : QColor(Qt::white);
    if (darkBackground) markStroke.setAlphaF(0.6f);
    // Rounded 6-pixel marks. When a search result is passed in, only the mark equal to it keeps
    // the strong fill and the others fall to 0.1 alpha; without one, every mark is strong (0.35 on
    // dark, 0.6 on light).
    const auto drawSearchMark = [&](const SearchMark& mark) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        path.addRoundedRect(mark.rect, 6, 6);
        QColor fill = highlight;
        const float strong = darkBackground ? 0.35f : 0.6f;
        fill.setAlphaF(searchResult && !mark.emphasised ? 0.1f : strong);
        painter.fillPath(path, fill);
        painter.strokePath(path, QPen(markStroke, 1));
        painter.restore();
    };
    bool heightChanged = false;
    const float bottom = static_cast<float>(clip.bottom()) - insets.top;

    // Stops at the clip's bottom or at the last line, whichever comes first.
    for (; top < bottom && index < lineCount; ++index) {
        if (isCancelled()) return heightChanged;
        const float lineY = insets.top + top;
        uint32_t lineStart = 0;
        {
            // The document lock is held only while the line's start is read, not during layout or
            // drawing; a missing line ends the walk.
            std::lock_guard lock(document.lock());
            KRDocumentLineRef line = document.documentLineAtIndex(index);
            if (!line) break;
            lineStart = line->location();
        }
        // The band uses the stored height, because the measured one is only known after the layout
        // is read.
        const float storedHeight = heights.heightOfLineAtIndex(index);
        if (caretLine && *caretLine == index)
            painter.fillRect(QRectF(0, lineY, canvas.width, storedHeight),
                             toQColor(*theme->lineHighlightColor()));

        if (lineNumbers) {
            // One cell high and lineCountWidth cells wide, so the number sits right-aligned beside
            // the first row of a wrapped line.
            const QRectF numberRect(insets.left, lineY, cw * static_cast<float>(geometry.lineCountWidth()),
                                    ch);
            if (clip.intersects(numberRect)) {
                painter.setFont(gutterFont);
                painter.setPen(gutter);
                const std::string text = geometry.lineNumberText(KRLineNumber(index + 1));
                painter.drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(text));
            }
        }

        std::shared_ptr<const KRCodeEditorLayoutCacheEntry> entry =
            geometry.laidOutLineAtIndex(KRLineIndex(index));
        float lineHeight = 0;
        // An empty line's run starting at 0 with a background fills the text width. A selection or
        // marked text gets a 0.35-cell mark when the line's start lies within it, both ends
        // included, so an empty line at a selection's end still shows.
        if (!entry || !entry->layout) {
            // An empty line: a styled background spans the whole width; a selection shows a narrow mark.
            if (entry && entry->string && !entry->string->runs.empty()) {
                const KRAttributeRun& first = entry->string->runs.front();
                if (first.range.location == 0 && first.attributes && first.attributes->backgroundColor)
                    painter.fillRect(QRectF(textX, lineY, textWidth, ch),
                                     toQColor(*first.attributes->backgroundColor));
            }
            if (selection.length > 0 && lineStart >= selection.location && lineStart <= selection.end())
                selectionOutline.addRect(QRectF(textX, lineY, 0.35 * cw, ch));
            if (hasMarked && lineStart >= marked->location && lineStart <= marked->end())
                markedOutline.addRect(QRectF(textX, lineY, 0.35 * cw, ch));
            // An empty line counts as one cell high.
            lineHeight = ch;
        } else {
            const auto* layout = static_cast<const KRQtLineLayout*>(entry->layout.get());
            // The line's search marks go between its backgrounds and its text, so the letters stay legible.
            searchMarks.clear();
            float vy = lineY;
            const std::span<const KRVisualLine> visualLines = layout->visualLines();
            for (uint32_t k = 0; k < visualLines.size(); ++k) {
                const KRVisualLine& visual = visualLines[k];
                const uint32_t start = lineStart + visual.range.location;
                const uint32_t end = start + visual.range.length;
                // Clips a range to this visual line and turns it into line-relative offsets.
                // Example: line start 100, visual range {0,40}, selection {120,50}: a = 20 and b =
                // 40, so the rect runs from offsetOfIndex(k,20) to offsetOfIndex(k,40).
                const auto pieceRect = [&](KRRange range) {
                    const uint32_t a = std::max(range.location, start) - lineStart;
                    const uint32_t b = std::min(range.end(), end) - lineStart;
                    const float xa = layout->offsetOfIndex(k, a), xb = layout->offsetOfIndex(k, b);
                    return QRectF(textX + xa, vy, xb - xa, visual.height);
                };
                if (selection.length > 0 && overlaps(selection, start, end))
                    selectionOutline.addRect(pieceRect(selection));
                if (hasMarked && overlaps(*marked, start, end)) markedOutline.addRect(pieceRect(*marked));
                // The results are in order and apart: the first one that may meet this piece is found by
                // halving, since a search can leave hundreds of thousands.
                for (auto it = std::partition_point(results.begin(), results.end(),
                                                    [&](const KRCodeEditorSearchResult& result) {
                                                        return result.foundRange.end() <= start;
                                                    });
                     it != results.end() && it->foundRange.location < end; ++it)
                    if (overlaps(it->foundRange, start, end))
                        searchMarks.push_back({pieceRect(it->foundRange).adjusted(-4.5, 0.5, 4.5, -0.5), k,
                                               searchResult && searchResult->foundRange == it->foundRange});
                vy += visual.height;
                lineHeight += visual.height;
            }
            // Called by the layout with a visual line index; an empty function is passed when the
            // line has no marks.
            const auto drawMarks = [&](uint32_t k) {
                for (const SearchMark& mark : searchMarks)
                    if (mark.visualLine == k) drawSearchMark(mark);
            };
            layout->draw(painter, QPointF(textX, lineY), clip, *entry->string, textWidth, cw,
                         showTabCharacter_ || showInvisibles_, spaceMarks,
                         searchMarks.empty() ? std::function<void(uint32_t)>() : drawMarks);
            // The ¬ sign goes just after the end of the last visual line, its baseline 0.8 cell
            // below that row's top.
            if (showInvisibles_ && theme && !visualLines.empty()) {
                // The line's end.
                const uint32_t k = static_cast<uint32_t>(visualLines.size() - 1);
                painter.setPen(toQColor(theme->invisiblesColor(), QColor(190, 190, 190)));
                const float x = textX + layout->offsetOfIndex(k, visualLines[k].range.end());
                painter.drawText(QPointF(x + 1, lineY + lineHeight - visualLines[k].height + ch * 0.8f),
                                 QStringLiteral("\u00AC"));
            }
            // A layout with no visual lines would sum to zero height, so it counts as one cell.
            if (lineHeight <= 0) lineHeight = ch;
        }
        // The height tree is corrected while drawing; the caller learns of it only through the
        // returned flag.
        if (lineHeight != storedHeight) {
            heights.setHeight(lineHeight, index);
            heightChanged = true;
        }
        top += lineHeight;
    }

    // The bracket pair at the caret: a thin box around each end, under the caret.
    if (const std::optional<KRBracketPair> brackets = matchingBrackets()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor stroke = foreground;
        stroke.setAlphaF(0.55f);
        QColor fill = selectionColor;
        fill.setAlphaF(0.18f);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(fill);
        for (const uint32_t offset : {brackets->open, brackets->close}) {
            const KRRect box = geometry.firstRectForRange(KRRange{offset, 1});
            const QRectF rect = QRectF(box.x, box.y, box.width, box.height).adjusted(0.5, 0.5, -0.5, -0.5);
            if (rect.intersects(clip)) painter.drawRoundedRect(rect, 2, 2);
        }
        painter.restore();
    }

    // The selection is filled at half alpha with no stroke; marked text gets a lighter fill and a
    // stroke.
    QColor selectionFill = selectionColor;
    selectionFill.setAlphaF(0.5f);
    selectionOutline.drawInContext(painter, selectionFill, std::nullopt);
    QColor markedFill = selectionColor, markedStroke = selectionColor;
    markedFill.setAlphaF(0.4f);
    markedStroke.setAlphaF(0.6f);
    markedOutline.drawInContext(painter, markedFill, markedStroke);

    if (drawCaret) {
        // Grown by 1/scale on each side, so the bar stays about one device pixel wider at any
        // zoom.
        const float grow = 1.0f / scale();
        for (uint32_t offset : {selection.location, selection.end()}) {
            const KRRect caret = geometry.caretRectForCursorIndex(offset);
            painter.fillRect(
                QRectF(caret.x - grow, caret.y - grow, caret.width + 2 * grow, caret.height + 2 * grow),
                selectionColor);
            // Both selection ends get a bar; an empty selection draws only one.
            if (selection.length == 0) break;
        }
    }
    return heightChanged;
}

} // namespace kr
