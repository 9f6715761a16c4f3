#pragma once

#include "editing/KRLineLayout.h"
#include "syntax/KRAttributedLine.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPainter;

namespace kr {

class KRQtFontSystem;

// One document line laid out with QTextLayout: its highlighted text (without the delimiter) wrapped at the
// text width into visual lines that stack without gaps; continuation lines start at the paragraph style's
// head indent. x offsets are measured from the text area's left edge. QTextLayout is not safe for
// concurrent readers, so every read holds the layout's own lock.
class KRQtLineLayout final : public KRLineLayout {
public:
    // No visual line is lower than characterHeight. baseFont is the font of baseDescriptor; runs in it get
    // no font of their own.
    KRQtLineLayout(const KRAttributedLine& line, const KRQtFontSystem& fonts, const QFont& baseFont,
                   const KRFontDescriptor& baseDescriptor, float width, float characterHeight);

    std::span<const KRVisualLine> visualLines() const override { return visualLines_; }
    float offsetOfIndex(uint32_t visualLine, uint32_t index) const override;
    uint32_t indexNearestToOffset(uint32_t visualLine, float x) const override;

    // Draws the visual lines meeting clip, from the line's text origin: the runs' backgrounds (joined into
    // bands over lines and up to the text's edges), underlines, tab marks when showTabs, a dot in each
    // space in spaceMarks' colour when given, then the text. underText, when given, paints a visual line's
    // marks (search results) between its backgrounds and its text; it must not call back into this layout.
    void draw(QPainter& painter, QPointF origin, const QRectF& clip, const KRAttributedLine& line,
              float textRectWidth, float characterWidth, bool showTabs,
              std::optional<QColor> spaceMarks = std::nullopt,
              const std::function<void(uint32_t visualLine)>& underText = {}) const;

private:
    float offsetLocked(uint32_t visualLine, uint32_t index) const;

    mutable std::mutex mutex_;
    const float characterHeight_;
    std::unique_ptr<QTextLayout> layout_;
    std::vector<KRVisualLine> visualLines_;
    std::vector<float> tops_; // of each visual line, from the line's top
};

} // namespace kr
