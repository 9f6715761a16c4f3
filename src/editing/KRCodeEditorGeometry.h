#pragma once

#include "document/KRLineIndex.h"
#include "document/KRRange.h"
#include "editing/KRCodeEditorChange.h"
#include "editing/KRCodeEditorLayoutCache.h"
#include "editing/KRLineLayoutService.h"
#include "editing/KRRect.h"
#include "syntax/KRAttributedLine.h"
#include "syntax/KRSize.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kr {

class KRHeightTree;
class KRTextDocument;

// The editor's geometry in content coordinates (points at scale 1, origin at the canvas's top left): the
// margins, the line-number column, the wrapping width, the canvas size, and the conversions between text
// offsets and points. Lines are laid out one at a time by a KRLineLayoutService and kept in the layout
// cache; their heights live in the height tree. Per-line and document-level look-ups may be called from
// drawing threads; settings change on the main thread only.
class KRCodeEditorGeometry {
public:
    // The attributed string of a line (with its delimiter) at a text width; none when the line does not
    // exist.
    using LineSource = std::function<std::optional<KRAttributedLine>(KRLineIndex line, float textRectWidth,
                                                                     bool indentWrapped)>;

    static constexpr uint32_t kMaximumWordWrapLineLength = 1000;
    // The margins of a tablet-class device and of a phone, and their smallest canvas heights.
    static constexpr KREdgeInsets kTabletInsets{20, 20, 100, 20};
    static constexpr float kTabletMinHeight = 970;
    static constexpr KREdgeInsets kPhoneInsets{18, 18, 18, 18};
    static constexpr float kPhoneMinHeight = 382;

    // The document, height tree and service must outlive the geometry.
    KRCodeEditorGeometry(KRTextDocument& document, KRHeightTree& heightTree,
                         const KRLineLayoutService& layout, LineSource lineSource);

    // Settings. Each answers whether the text width changed (the layout cache is then cleared).
    void setEdgeInsets(KREdgeInsets insets, float minHeight);
    KREdgeInsets edgeInsets() const { return insets_; }
    float minHeight() const { return minHeight_; }
    void setCharacterSize(KRSize size);
    KRSize characterSize() const { return characterSize_; }
    bool setShowLineNumbers(bool show);
    bool showLineNumbers() const { return showLineNumbers_; }
    // Limited to kMaximumWordWrapLineLength.
    bool setWordWrapLineLength(uint32_t length);
    uint32_t wordWrapLineLength() const { return wordWrapLineLength_; }
    bool setAdjustWordWrapLineLengthToFitWidth(bool adjust);
    bool adjustWordWrapLineLengthToFitWidth() const { return adjustToFit_; }
    bool setIndentWrappedLines(bool indent);
    bool indentWrappedLines() const { return indentWrappedLines_; }
    // The width the scroll container offers (its frame width minus its content insets); none until the
    // view is in one, and then updateBounds changes nothing.
    void setContainerWidth(std::optional<float> width);
    std::optional<float> containerWidth() const { return containerWidth_; }
    // 0.25 … 2; the caret is one view point wide at any zoom.
    void setScale(float scale) { scale_ = scale; }
    float scale() const { return scale_; }

    // The digits of the line count while line numbers show, else 0; whether that changed (the cache is
    // then cleared: the text width changes).
    bool updateLineNumberDisplay();
    uint32_t lineCountWidth() const { return lineCountWidth_; }
    // A line number right-aligned in lineCountWidth() characters.
    std::string lineNumberText(KRLineNumber number) const;
    float gutterWidth() const;
    // The x of the line between the line numbers and the text; none without line numbers.
    std::optional<float> gutterSeparatorX() const;
    float textRectWidth() const;
    // Recomputes the canvas; answers whether its size changed (a new width clears the cache).
    bool updateBounds();
    KRSize canvasSize() const { return canvasSize_; }

    KRCodeEditorLayoutCache& layoutCache() { return layoutCache_; }

    // One line laid out, from the cache when it is there. An empty line has no layout.
    std::shared_ptr<const KRCodeEditorLayoutCacheEntry> laidOutLineAtIndex(KRLineIndex line);

    // Positions inside a line, relative to the line's text origin.
    KRPoint positionOfCursorInLine(KRLineIndex line, uint32_t locationInLine);
    KRRect firstRectInLine(KRLineIndex line, uint32_t location1, uint32_t location2);
    uint32_t stringIndexForPosition(KRPoint point, KRLineIndex line);
    KRRange rangeOfLayoutLine(KRLineIndex line, uint32_t locationInLine);

    // Document-level geometry.
    KRRect caretRectForCursorIndex(uint32_t offset);
    KRPoint caretOriginForCursorIndex(uint32_t offset) { return caretRectForCursorIndex(offset).origin(); }
    // Never the terminator: 0 above the text, the last caret position below it.
    uint32_t closestIndexToPoint(KRPoint point);
    // The whole lines the range touches, over the canvas width; a range ending at a line start includes
    // that line.
    KRRect rectForRange(KRRange range);
    KRRect rectOfLineAtIndex(KRLineIndex line);
    // The top left of a line's text.
    KRPoint originOfLineAtIndex(KRLineIndex line);
    // The first visual-line piece of the range (intersected with the text).
    KRRect firstRectForRange(KRRange range);
    // The document range of the visual line holding the offset; none outside the text.
    std::optional<KRRange> rangeOfLineContainingPosition(uint32_t offset);
    // The rectangle a redraw request covers; fromLine reaches the canvas's bottom.
    KRRect rectForRedraw(const KRRedrawRequest& request);

private:
    float lineTop(KRLineIndex line) const;

    KRTextDocument& document_;
    KRHeightTree& heightTree_;
    const KRLineLayoutService& layout_;
    LineSource lineSource_;
    KRCodeEditorLayoutCache layoutCache_;

    KREdgeInsets insets_ = kPhoneInsets;
    float minHeight_ = kPhoneMinHeight;
    KRSize characterSize_{7, 14};
    bool showLineNumbers_ = false;
    uint32_t lineCountWidth_ = 0;
    uint32_t wordWrapLineLength_ = 100;
    bool adjustToFit_ = true;
    bool indentWrappedLines_ = true;
    std::optional<float> containerWidth_;
    float scale_ = 1;
    KRSize canvasSize_;
};

} // namespace kr
