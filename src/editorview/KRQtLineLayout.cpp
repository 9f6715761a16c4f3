/*
 * Lays out one attributed document line with QTextLayout and draws it. The constructor turns the
 * line's runs into format ranges, then wraps the text at the given width. For each visual line it
 * records the range, x origin, height and top. Offset and hit-test queries then read the stored
 * QTextLayout under the mutex. draw() walks the same visual lines and paints backgrounds,
 * underlines, tab marks, the caller's marks, space dots and finally the text, so each later layer
 * sits on top of the earlier ones.
 */
#include "editorview/KRQtLineLayout.h"

#include "editorview/KRQtColor.h"
#include "editorview/KRQtFontSystem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

QTextOption textOptionFor(const std::optional<KRParagraphStyle>& style) {
    QTextOption option;
    // Breaks prefer word boundaries, but a word wider than the line may also be broken inside.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    if (style) {
        // An interval of zero or less keeps Qt's default tab distance; explicit tab stops become
        // left-aligned tabs.
        if (style->defaultTabInterval > 0) option.setTabStopDistance(style->defaultTabInterval);
        if (!style->tabStops.empty()) {
            QList<QTextOption::Tab> tabs;
            for (float stop : style->tabStops)
                tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
            option.setTabs(tabs);
        }
    }
    return option;
}

bool onlyTabs(std::u16string_view text) {
    // An empty piece does not count as tabs only, so an empty visual line follows the ordinary
    // height rule.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'\t'; });
}

} // namespace

KRQtLineLayout::KRQtLineLayout(const KRAttributedLine& line, const KRQtFontSystem& fonts,
                               const QFont& baseFont, const KRFontDescriptor& baseDescriptor, float width,
                               float characterHeight)
    : characterHeight_(characterHeight) {
    // The last code unit is left out as the delimiter, so "ab\n" lays out "ab"; an empty string
    // gives empty text.
    const uint32_t textLength = line.string.empty() ? 0 : static_cast<uint32_t>(line.string.size()) - 1;
    const QString text = QString::fromUtf16(line.string.data(), textLength);

    layout_ = std::make_unique<QTextLayout>(text, baseFont);
    layout_->setCacheEnabled(true);
    layout_->setTextOption(textOptionFor(line.paragraphStyle));
    QList<QTextLayout::FormatRange> formats;
    for (const KRAttributeRun& run : line.runs) {
        // Runs that start at or past the text's end, or that have no attributes, get no format. A
        // run crossing the end is cut: location 3 with length 5 on 6 units of text gets length 3.
        if (run.range.location >= textLength || !run.attributes) continue;
        QTextLayout::FormatRange format;
        format.start = static_cast<int>(run.range.location);
        format.length = static_cast<int>(std::min(run.range.end(), textLength) - run.range.location);
        // A font of its own costs the layout a font look-up per run; most runs are in the base font.
        if (run.attributes->font && *run.attributes->font != baseDescriptor)
            format.format.setFont(fonts.font(*run.attributes->font));
        if (run.attributes->foregroundColor)
            format.format.setForeground(toQColor(*run.attributes->foregroundColor));
        formats.append(format);
    }
    layout_->setFormats(formats);

    const float lineWidth = width > 1 ? width : 100000.0f;
    const float headIndent = line.paragraphStyle ? line.paragraphStyle->headIndent : 0;
    layout_->beginLayout();
    float y = 0;
    for (;;) {
        QTextLine textLine = layout_->createLine();
        if (!textLine.isValid()) break;
        // The first visual line starts at x 0. Continuation lines start at the head indent,
        // clamped to between 0 and half the line width, and their width shrinks by the same
        // amount: a head indent of 300 on width 400 gives 200.
        const float indent = visualLines_.empty() ? 0 : std::clamp(headIndent, 0.0f, lineWidth * 0.5f);
        textLine.setLineWidth(lineWidth - indent);
        textLine.setPosition(QPointF(indent, y));
        KRVisualLine visual;
        visual.range = {static_cast<uint32_t>(textLine.textStart()),
                        static_cast<uint32_t>(textLine.textLength())};
        visual.originX = indent;
        // Never lower than the character cell; a visual line of tabs alone never taller.
        const float natural =
            std::ceil(static_cast<float>(textLine.ascent() + textLine.descent() + textLine.leading()));
        // The QString was built from the same UTF-16 units, so QTextLine indices slice line.string
        // directly.
        const std::u16string_view piece(line.string.data() + visual.range.location, visual.range.length);
        visual.height = natural <= characterHeight || onlyTabs(piece) ? characterHeight : natural;
        // Tops add up the heights, so the visual lines stack without gaps; tops_[k] goes with
        // visualLines_[k].
        tops_.push_back(y);
        y += visual.height;
        visualLines_.push_back(visual);
    }
    layout_->endLayout();
    // When no QTextLine was made, one empty visual line of cell height is added; lineCount stays
    // 0, so the queries answer 0 for it and draw skips it.
    if (visualLines_.empty()) {
        visualLines_.push_back({{0, 0}, 0, characterHeight});
        tops_.push_back(0);
    }
}

float KRQtLineLayout::offsetLocked(uint32_t visualLine, uint32_t index) const {
    // A visual line past the layout's lines gives offset 0.
    if (visualLine >= static_cast<uint32_t>(layout_->lineCount())) return 0;
    const QTextLine textLine = layout_->lineAt(static_cast<int>(visualLine));
    const KRVisualLine& visual = visualLines_[visualLine];
    // The index is clamped into this visual line's range, so cursorToX is never asked about
    // another line's characters.
    int position = static_cast<int>(std::clamp(index, visual.range.location, visual.range.end()));
    return static_cast<float>(textLine.cursorToX(&position));
}

float KRQtLineLayout::offsetOfIndex(uint32_t visualLine, uint32_t index) const {
    // offsetLocked exists so that draw, which already holds this non-recursive mutex, can measure
    // without locking again.
    std::lock_guard lock(mutex_);
    return offsetLocked(visualLine, index);
}

uint32_t KRQtLineLayout::indexNearestToOffset(uint32_t visualLine, float x) const {
    std::lock_guard lock(mutex_);
    if (visualLine >= static_cast<uint32_t>(layout_->lineCount())) return 0;
    const QTextLine textLine = layout_->lineAt(static_cast<int>(visualLine));
    const KRVisualLine& visual = visualLines_[visualLine];
    // xToCursor returns the nearest character boundary. Clamping keeps the result inside the
    // visual line, so a click past a wrapped line's end gives that line's end index.
    const uint32_t index = static_cast<uint32_t>(textLine.xToCursor(x, QTextLine::CursorBetweenCharacters));
    return std::clamp(index, visual.range.location, visual.range.end());
}

void KRQtLineLayout::draw(QPainter& painter, QPointF origin, const QRectF& clip, const KRAttributedLine& line,
                          float textRectWidth, float characterWidth, bool showTabs,
                          std::optional<QColor> spaceMarks,
                          const std::function<void(uint32_t visualLine)>& underText) const {
    std::lock_guard lock(mutex_);
    // Holds the previous visual line's last background colour, so a background that continues
    // across a wrap joins into one band.
    std::optional<KRColor> lastBackgroundOfPreviousLine;
    // Bounded by both counts, so the extra empty visual line of a layout without lines draws
    // nothing.
    for (size_t k = 0; k < visualLines_.size() && k < static_cast<size_t>(layout_->lineCount()); ++k) {
        const KRVisualLine& visual = visualLines_[k];
        const float vy = static_cast<float>(origin.y()) + tops_[k];
        // A visual line is skipped only when this band misses clip: with a cell of 14 and a top of
        // 100, the band spans y 86 to 128.
        const QRectF band(origin.x() + visual.originX, vy - characterHeight_, textRectWidth,
                          3 * characterHeight_);
        if (!band.intersects(clip)) continue;
        const QTextLine textLine = layout_->lineAt(static_cast<int>(k));
        const uint32_t lineStart = visual.range.location;
        const uint32_t lineEnd = visual.range.end();
        // Offsets are taken through offsetLocked because the lock is already held.
        const auto xOf = [&](uint32_t index) { return offsetLocked(static_cast<uint32_t>(k), index); };

        // Backgrounds of styled runs: consecutive runs join; a band that goes on over lines reaches the
        // text's edges, so scopes with backgrounds form one block.
        std::optional<float> chainEnd;
        std::optional<KRColor> lastBackground;
        bool firstRun = true;
        for (const KRAttributeRun& run : line.runs) {
            const uint32_t a = std::max(run.range.location, lineStart);
            const uint32_t b = std::min(run.range.end(), lineEnd);
            if (a >= b) continue;
            // The run reaches the visual line's end, so its background will stretch to the text's
            // right edge.
            const bool lastRun = b >= lineEnd;
            // A run without a background breaks the chain, so the next background run starts at
            // its own x.
            if (!run.attributes || !run.attributes->backgroundColor) {
                chainEnd.reset();
                firstRun = false;
                continue;
            }
            const KRColor color = *run.attributes->backgroundColor;
            // A run that continues a chain starts where the previous fill ended, so adjacent
            // backgrounds leave no seam.
            float x0 = chainEnd ? *chainEnd : xOf(a);
            float x1 = xOf(b);
            // The first run overlapping this visual line stretches to x 0 when this is the first
            // visual line, or when it continues the previous visual line's last background colour.
            if (firstRun && (k == 0 || lastBackgroundOfPreviousLine == color)) x0 = 0;
            if (lastRun) x1 = textRectWidth;
            // toAlignedRect expands the rect to whole pixels, so neighbouring fills meet without
            // antialiased gaps.
            painter.fillRect(QRectF(origin.x() + x0, vy, x1 - x0, visual.height).toAlignedRect(),
                             toQColor(color));
            chainEnd = x1;
            lastBackground = color;
            firstRun = false;
        }
        // When this visual line had no background, this becomes nullopt, so the next line starts
        // no band at its left edge.
        lastBackgroundOfPreviousLine = lastBackground;

        for (const KRAttributeRun& run : line.runs) {
            if (!run.attributes || !run.attributes->underlineStyle || *run.attributes->underlineStyle == 0)
                continue;
            const uint32_t a = std::max(run.range.location, lineStart);
            const uint32_t b = std::min(run.range.end(), lineEnd);
            if (a >= b) continue;
            // The underline sits 2 pixels below the baseline, rounded and then offset by 0.5 so
            // the 1-pixel pen covers one pixel row: vy 100 with ascent 11.3 gives 113.5.
            const float u = std::round(vy + static_cast<float>(textLine.ascent()) + 2) + 0.5f;
            // The underline uses the run's foreground colour, or black when none is set.
            painter.setPen(QPen(toQColor(run.attributes->foregroundColor, Qt::black), 1));
            painter.drawLine(QPointF(origin.x() + xOf(a), u), QPointF(origin.x() + xOf(b), u));
        }

        if (showTabs && !line.invisibleTabs.empty()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.75f));
            const double ch = characterHeight_, cw = characterWidth;
            for (const KRRange& tab : line.invisibleTabs) {
                // Only tabs that start inside this visual line are marked.
                if (tab.location < lineStart || tab.location >= lineEnd) continue;
                const double gx = origin.x() + xOf(tab.location);
                // A triangle inside the cell: with cw 7, ch 14, gx 0 and vy 0, its points are
                // (1.75, 3.5), (5.25, 7) and (1.75, 10.5).
                const QPointF points[3] = {{gx + 0.25 * cw, vy + 0.25 * ch},
                                           {gx + 0.75 * cw, vy + 0.5 * ch},
                                           {gx + 0.25 * cw, vy + 0.75 * ch}};
                painter.drawPolygon(points, 3);
            }
            painter.restore();
        }

        // The callback runs while the layout's lock is held, which is why it must not call back
        // into this layout.
        if (underText) underText(static_cast<uint32_t>(k));

        if (spaceMarks) {
            // A dot in the middle of each space (and no-break space), the size of a period.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(*spaceMarks);
            // The radius is 6 % of the cell height with a minimum of 0.8: a cell of 14 gives 0.84,
            // and a cell of 10 gives 0.8.
            const double radius = std::max(0.8, characterHeight_ * 0.06);
            // The end is also capped at the string's size, so reading line.string stays in bounds.
            const uint32_t end = std::min<uint32_t>(lineEnd, static_cast<uint32_t>(line.string.size()));
            for (uint32_t i = lineStart; i < end; ++i) {
                if (line.string[i] != u' ' && line.string[i] != u'\u00A0') continue;
                // Each dot is centred between the space's own left and right offsets.
                const double x0 = origin.x() + xOf(i), x1 = origin.x() + xOf(i + 1);
                painter.drawEllipse(QPointF((x0 + x1) / 2, vy + characterHeight_ / 2), radius, radius);
            }
            painter.restore();
        }

        // The text is drawn last, so it lies over every mark painted before it.
        textLine.draw(&painter, origin);
    }
}

} // namespace kr
