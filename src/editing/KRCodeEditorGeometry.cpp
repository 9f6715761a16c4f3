/*
 * Maps between document offsets and points on the editor canvas. Whole lines are placed vertically
 * by the height tree plus the top inset, and horizontally by the left inset plus a line-number
 * gutter; placement within a line comes from a wrapped layout of that line. Layouts are built on
 * demand from lineSource_ at the current text width and kept in layoutCache_, which every setting
 * that affects wrapping clears. The bool-returning setters and updateBounds report whether
 * anything changed. updateBounds must run after them to recompute canvasSize_, from which
 * textRectWidth() takes the wrap width.
 */
#include "editing/KRCodeEditorGeometry.h"

#include "document/KRHeightTree.h"
#include "document/KRTextDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kr {

KRCodeEditorGeometry::KRCodeEditorGeometry(KRTextDocument& document, KRHeightTree& heightTree,
                                           const KRLineLayoutService& layout, LineSource lineSource)
    : document_(document), heightTree_(heightTree), layout_(layout), lineSource_(std::move(lineSource)) {}

void KRCodeEditorGeometry::setEdgeInsets(KREdgeInsets insets, float minHeight) {
    insets_ = insets;
    minHeight_ = minHeight;
    layoutCache_.clear();
}

void KRCodeEditorGeometry::setCharacterSize(KRSize size) {
    if (size == characterSize_) return;
    characterSize_ = size;
    layoutCache_.clear();
}

bool KRCodeEditorGeometry::setShowLineNumbers(bool show) {
    if (show == showLineNumbers_) return false;
    showLineNumbers_ = show;
    return updateLineNumberDisplay();
}

bool KRCodeEditorGeometry::setWordWrapLineLength(uint32_t length) {
    // Lengths above kMaximumWordWrapLineLength are capped. When the width follows the container,
    // the stored length does not affect layout, so the cache is kept and false is returned.
    length = std::min(length, kMaximumWordWrapLineLength);
    if (length == wordWrapLineLength_) return false;
    wordWrapLineLength_ = length;
    if (adjustToFit_) return false;
    layoutCache_.clear();
    return true;
}

bool KRCodeEditorGeometry::setAdjustWordWrapLineLengthToFitWidth(bool adjust) {
    if (adjust == adjustToFit_) return false;
    adjustToFit_ = adjust;
    layoutCache_.clear();
    return true;
}

bool KRCodeEditorGeometry::setIndentWrappedLines(bool indent) {
    if (indent == indentWrappedLines_) return false;
    indentWrappedLines_ = indent;
    layoutCache_.clear();
    return true;
}

// Stored without clearing the cache; updateBounds clears it if the resulting width changes.
void KRCodeEditorGeometry::setContainerWidth(std::optional<float> width) {
    containerWidth_ = width;
}

// The gutter holds one digit cell per decimal digit of the line count, or none when hidden; 1234
// lines give 4. A new digit count changes the text width, so the cache is cleared.
bool KRCodeEditorGeometry::updateLineNumberDisplay() {
    uint32_t digits = 0;
    if (showLineNumbers_) digits = static_cast<uint32_t>(std::to_string(document_.lineCount()).size());
    if (digits == lineCountWidth_) return false;
    layoutCache_.clear();
    lineCountWidth_ = digits;
    return true;
}

std::string KRCodeEditorGeometry::lineNumberText(KRLineNumber number) const {
    std::string digits = std::to_string(number.value);
    if (digits.size() < lineCountWidth_) digits.insert(0, lineCountWidth_ - digits.size(), ' ');
    return digits;
}

// The digit cells plus two more; 4 digits at 8 points per cell give 48.
float KRCodeEditorGeometry::gutterWidth() const {
    return showLineNumbers_ ? characterSize_.width * static_cast<float>(lineCountWidth_ + 2) : 0;
}

// Placed one cell past the digits, measured from the left inset; nullopt when no gutter is shown.
std::optional<float> KRCodeEditorGeometry::gutterSeparatorX() const {
    if (!showLineNumbers_ || lineCountWidth_ == 0) return std::nullopt;
    return insets_.left + characterSize_.width * static_cast<float>(lineCountWidth_ + 1);
}

// The width left for text, which is also the wrap width handed to the line source and the layout;
// it never goes negative.
float KRCodeEditorGeometry::textRectWidth() const {
    return std::max(0.0f, canvasSize_.width - gutterWidth() - insets_.left - insets_.right);
}

// Without a container width nothing is computed. When fitting, the canvas takes the container
// width. Otherwise it is sized from the wrap length in cells plus the gutter cells plus the
// insets: wrap 80, 4 digits, 8-point cells and insets of 10 and 10 give 10 + 86 × 8 + 10 = 708.
// Height is the tree's total plus the vertical insets, at least minHeight_.
bool KRCodeEditorGeometry::updateBounds() {
    if (!containerWidth_) return false;
    float width;
    if (adjustToFit_) {
        width = *containerWidth_;
    } else {
        float gutterCells = showLineNumbers_ ? static_cast<float>(lineCountWidth_ + 2) : 0;
        width = insets_.left +
                (static_cast<float>(wordWrapLineLength_) + gutterCells) * characterSize_.width +
                insets_.right;
    }
    float height = std::max(heightTree_.totalHeight() + insets_.top + insets_.bottom, minHeight_);
    if (width == canvasSize_.width && height == canvasSize_.height) return false;
    // Only a width change alters wrapping, so only a width change clears the cache.
    if (width != canvasSize_.width) layoutCache_.clear();
    canvasSize_ = {width, height};
    return true;
}

std::shared_ptr<const KRCodeEditorLayoutCacheEntry>
KRCodeEditorGeometry::laidOutLineAtIndex(KRLineIndex line) {
    if (auto entry = layoutCache_.cacheEntryForLineAtIndex(line.value)) return entry;
    const float width = textRectWidth();
    std::optional<KRAttributedLine> string = lineSource_(line, width, indentWrappedLines_);
    if (!string) return nullptr;
    KRCodeEditorLayoutCacheEntry entry;
    auto shared = std::make_shared<const KRAttributedLine>(std::move(*string));
    if (shared->string.size() >= 2) entry.layout = layout_.layoutLine(*shared, width);
    entry.string = std::move(shared);
    layoutCache_.setCacheEntry(entry, line.value);
    entry.key = line.value;
    return std::make_shared<const KRCodeEditorLayoutCacheEntry>(std::move(entry));
}

namespace {

// The visual line that holds loc: s ≤ loc < s + n, or loc = s + n on the last one.
std::optional<uint32_t> visualLineHolding(const KRLineLayout& layout, uint32_t loc) {
    auto lines = layout.visualLines();
    for (uint32_t k = 0; k < lines.size(); ++k) {
        const KRRange& r = lines[k].range;
        if (loc >= r.location && (loc < r.end() || (k + 1 == lines.size() && loc == r.end()))) return k;
    }
    return std::nullopt;
}

// Sums the heights of the visual lines before k; a k equal to the count gives the layout's full
// height.
float topOfVisualLine(const KRLineLayout& layout, uint32_t k) {
    float y = 0;
    for (uint32_t i = 0; i < k; ++i)
        y += layout.visualLines()[i].height;
    return y;
}

} // namespace

// Caret point relative to the line's origin: x is the visual line's origin plus the index's
// offset, and y is that visual line's top. A location past every visual line sits at x 0 below the
// last one.
KRPoint KRCodeEditorGeometry::positionOfCursorInLine(KRLineIndex line, uint32_t locationInLine) {
    auto entry = laidOutLineAtIndex(line);
    if (!entry || !entry->layout) return {0, 0};
    const KRLineLayout& layout = *entry->layout;
    auto k = visualLineHolding(layout, locationInLine);
    if (!k) return {0, topOfVisualLine(layout, static_cast<uint32_t>(layout.visualLines().size()))};
    return {layout.visualLines()[*k].originX + layout.offsetOfIndex(*k, locationInLine),
            topOfVisualLine(layout, *k)};
}

// Measures only on the visual line holding location1, from location1's offset to location2's as
// that visual line reports them.
KRRect KRCodeEditorGeometry::firstRectInLine(KRLineIndex line, uint32_t location1, uint32_t location2) {
    auto entry = laidOutLineAtIndex(line);
    if (!entry || !entry->layout) return {0, 0, 0, characterSize_.height};
    const KRLineLayout& layout = *entry->layout;
    auto k = visualLineHolding(layout, location1);
    if (!k)
        return {0, topOfVisualLine(layout, static_cast<uint32_t>(layout.visualLines().size())), 0,
                characterSize_.height};
    const KRVisualLine& visual = layout.visualLines()[*k];
    float a = layout.offsetOfIndex(*k, location1);
    float b = layout.offsetOfIndex(*k, location2);
    return {visual.originX + a, topOfVisualLine(layout, *k), b - a, visual.height};
}

// point is relative to the line's top-left. The visual line is picked by y with inclusive bounds,
// so a y on a shared edge takes the upper line, and a y outside all of them gives 0.
uint32_t KRCodeEditorGeometry::stringIndexForPosition(KRPoint point, KRLineIndex line) {
    auto entry = laidOutLineAtIndex(line);
    if (!entry || !entry->layout) return 0;
    const KRLineLayout& layout = *entry->layout;
    auto lines = layout.visualLines();
    float top = 0;
    for (uint32_t k = 0; k < lines.size(); ++k) {
        float bottom = top + lines[k].height;
        if (top <= point.y && point.y <= bottom) {
            uint32_t index = layout.indexNearestToOffset(k, point.x - lines[k].originX);
            // A tap right of a wrapped visual line stays on it, before the unit where it wraps.
            if (k + 1 < lines.size() && lines[k].range.length > 0)
                index = std::min(index, lines[k].range.end() - 1);
            return std::min(index, static_cast<uint32_t>(entry->string->string.size()));
        }
        top = bottom;
    }
    return 0;
}

// The range of the visual line holding the location. Every wrapped visual line except the last
// drops its final unit, matching stringIndexForPosition.
KRRange KRCodeEditorGeometry::rangeOfLayoutLine(KRLineIndex line, uint32_t locationInLine) {
    auto entry = laidOutLineAtIndex(line);
    if (!entry || !entry->layout) return {0, 0};
    auto k = visualLineHolding(*entry->layout, locationInLine);
    if (!k) return {0, 0};
    auto lines = entry->layout->visualLines();
    KRRange r = lines[*k].range;
    if (*k + 1 < lines.size() && r.length > 0) --r.length;
    return r;
}

float KRCodeEditorGeometry::lineTop(KRLineIndex line) const {
    return insets_.top + heightTree_.yOffsetOfLineAtIndex(line.value);
}

// The caret is one device pixel wide, 1/scale_, with a non-positive scale treated as 1. Offsets
// past the end use the last unit's line, and an empty document puts the caret at the first line's
// text origin.
KRRect KRCodeEditorGeometry::caretRectForCursorIndex(uint32_t offset) {
    const float left = insets_.left + gutterWidth();
    const float width = 1 / (scale_ > 0 ? scale_ : 1);
    if (document_.textLength() == 0) return {left, insets_.top, width, characterSize_.height};
    KRDocumentLineRef line;
    uint32_t start = 0, index = 0;
    {
        std::lock_guard lock(document_.lock());
        line = document_.documentLineFromLocation(std::min(offset, document_.textLength() - 1));
        if (!line) return {left, insets_.top, width, characterSize_.height};
        start = line->location();
        index = line->lineNumber() - 1;
    }
    // The lock covers only the line lookup; the layout work below runs without it.
    KRPoint p = positionOfCursorInLine(KRLineIndex(index), offset - start);
    return {left + p.x, lineTop(KRLineIndex(index)) + p.y, width, characterSize_.height};
}

// A point above the top inset gives 0, and a point below the last line gives length − 1. Otherwise
// the height tree picks the line and its layout picks the index, with x measured from the text
// origin past the gutter. Results are capped at length − 1.
uint32_t KRCodeEditorGeometry::closestIndexToPoint(KRPoint point) {
    const uint32_t length = document_.textLength();
    if (length == 0) return 0;
    float y = point.y - insets_.top;
    if (y < 0) return 0;
    uint32_t index = heightTree_.lineIndexAtYOffset(y);
    if (index >= document_.lineCount()) return length - 1;
    float x = point.x - insets_.left - gutterWidth();
    uint32_t k = stringIndexForPosition({x, -y}, KRLineIndex(index));
    KRDocumentLineRef line = document_.documentLineAtIndex(index);
    uint32_t offset = (line ? document_.locationOfDocumentLine(line.get()) : 0) + k;
    return offset >= length ? length - 1 : offset;
}

// A full-width band from the top of the range's first line to the bottom of its last. Offsets past
// the end, or offsets with no line, map to the last line, and an empty range covers a single line.
KRRect KRCodeEditorGeometry::rectForRange(KRRange range) {
    uint32_t first = 0, last = 0;
    {
        std::lock_guard lock(document_.lock());
        const uint32_t length = document_.textLength();
        if (length == 0) return {0, insets_.top, canvasSize_.width, characterSize_.height};
        auto lineAt = [&](uint32_t offset) {
            auto line = document_.documentLineFromLocation(std::min(offset, length - 1));
            return line ? line->lineNumber() - 1 : document_.lineCount() - 1;
        };
        first = lineAt(range.location);
        last = range.length == 0 ? first : lineAt(range.end());
    }
    float top = lineTop(KRLineIndex(first));
    float bottom = lineTop(KRLineIndex(last)) + heightTree_.heightOfLineAtIndex(last);
    return {0, top, canvasSize_.width, bottom - top};
}

KRRect KRCodeEditorGeometry::rectOfLineAtIndex(KRLineIndex line) {
    return {0, lineTop(line), canvasSize_.width, heightTree_.heightOfLineAtIndex(line.value)};
}

KRPoint KRCodeEditorGeometry::originOfLineAtIndex(KRLineIndex line) {
    return {insets_.left + gutterWidth(), lineTop(line)};
}

// Clamps the range into the text, measures its first visual piece on its line, and shifts the
// result into canvas coordinates. A non-empty range that measures zero wide is given one cell's
// width.
KRRect KRCodeEditorGeometry::firstRectForRange(KRRange range) {
    uint32_t index = 0, start = 0;
    {
        std::lock_guard lock(document_.lock());
        const uint32_t length = document_.textLength();
        if (length == 0) return {insets_.left + gutterWidth(), insets_.top, 0, characterSize_.height};
        range.location = std::min(range.location, length - 1);
        range.length = std::min(range.length, length - range.location);
        auto line = document_.documentLineFromLocation(range.location);
        if (!line) return {};
        index = line->lineNumber() - 1;
        start = line->location();
    }
    KRRect f = firstRectInLine(KRLineIndex(index), range.location - start, range.end() - start);
    if (f.width == 0 && range.length > 0) f.width = characterSize_.width;
    return {f.x + insets_.left + gutterWidth(), f.y + lineTop(KRLineIndex(index)), f.width, f.height};
}

// Converts the visual line's range from line-relative to document offsets; nullopt when offset has
// no document line.
std::optional<KRRange> KRCodeEditorGeometry::rangeOfLineContainingPosition(uint32_t offset) {
    uint32_t index = 0, start = 0;
    {
        std::lock_guard lock(document_.lock());
        auto line = document_.documentLineFromLocation(offset);
        if (!line) return std::nullopt;
        index = line->lineNumber() - 1;
        start = line->location();
    }
    KRRange r = rangeOfLayoutLine(KRLineIndex(index), offset - start);
    return KRRange{r.location + start, r.length};
}

// fromLine starts half a character height above the line's top, floored at 0, and runs to the
// canvas bottom. lines spans from the first line's top to the last line's bottom across the full
// width.
KRRect KRCodeEditorGeometry::rectForRedraw(const KRRedrawRequest& request) {
    switch (request.kind) {
    case KRRedrawRequest::Kind::none:
        return {};
    case KRRedrawRequest::Kind::everything:
        return {0, 0, canvasSize_.width, canvasSize_.height};
    case KRRedrawRequest::Kind::fromLine: {
        float top = std::max(0.0f, lineTop(request.first) - characterSize_.height / 2);
        return {0, top, canvasSize_.width, std::max(0.0f, canvasSize_.height - top)};
    }
    case KRRedrawRequest::Kind::lines: {
        float top = lineTop(request.first);
        float bottom = lineTop(request.last) + heightTree_.heightOfLineAtIndex(request.last.value);
        return {0, top, canvasSize_.width, bottom - top};
    }
    }
    return {};
}

} // namespace kr
