/*
 * Holds the segments of one highlighted line and turns them into attributed text. Location lookups
 * walk the segments while summing their lengths. For display, short lines get one run per segment,
 * while long lines have neighbouring runs merged.
 */
#include "syntax/KRScopedLine.h"

#include "syntax/KRScopeTreeNode.h"
#include "syntax/KRSyntaxTheme.h"

namespace kr {

void KRScopedLine::addSegmentWithLength(uint32_t length, KRScopeTreeNode* scopeTreeNode) {
    // Zero-length segments are dropped, so every stored length stays above 0.
    if (length == 0) return;
    lineSegments_.push_back({length, scopeTreeNode});
}

KRScopeTreeNode* KRScopedLine::scopeTreeNodeAtLocation(uint32_t location) const {
    uint32_t start = 0;
    for (const KRScopedLineSegment& segment : lineSegments_) {
        // start never exceeds location here, so the unsigned difference cannot wrap. With lengths
        // 3 and 5, location 4 gives 4-0 ≥ 3 and then 4-3 = 1 < 5, which is the second segment.
        if (location - start < segment.length) return segment.scopeTreeNode;
        start += segment.length;
    }
    return nullptr;
}

namespace {
bool isBlank(std::u16string_view text) {
    // Only spaces and tabs count, and an empty text is blank.
    return text.find_first_not_of(u" \t") == std::u16string_view::npos;
}
} // namespace

KRAttributedLine KRScopedLine::attributedStringWithString(std::u16string_view string,
                                                          const KRSyntaxTheme& theme, float textRectWidth,
                                                          bool indentWrappedLines) const {
    KRAttributedLine line;
    line.string = std::u16string(string);
    const uint32_t length = static_cast<uint32_t>(string.size());
    if (length < kMergedRunsMinimumLength) {
        uint32_t start = 0;
        for (const KRScopedLineSegment& segment : lineSegments_) {
            uint32_t segmentLength = segment.length;
            // One unit too many is a line whose delimiter was cut off since; more means it no longer fits.
            if (start + segmentLength == length + 1) {
                // Example: a text of 10 units with segments 6 and 5 gives 6+5 = 11, so the second
                // run covers units 6 to 9, which is 4 units.
                --segmentLength;
            } else if (start + segmentLength > length) {
                // Text after this point gets no run.
                break;
            }
            if (segmentLength > 0) {
                line.runs.push_back({{start, segmentLength},
                                     segment.scopeTreeNode->attributedStringAttributesWithTheme(theme)});
            }
            start += segmentLength;
        }
    } else {
        const std::shared_ptr<const KRTextAttributes> plain = theme.attributedStringAttributes();
        KRAttributeRun run;
        bool open = false;
        uint32_t start = 0;
        for (const KRScopedLineSegment& segment : lineSegments_) {
            if (start + segment.length > length) break;
            std::shared_ptr<const KRTextAttributes> attributes =
                segment.scopeTreeNode->attributedStringAttributesWithTheme(theme);
            // Such a segment takes the open run's attributes, so it extends that run instead of
            // splitting it.
            if (open && attributes == plain && isBlank(string.substr(start, segment.length)))
                attributes = run.attributes;
            // Pointer equality is tried before the maps' contents are compared.
            if (!open || attributes == run.attributes || *attributes == *run.attributes) {
                if (!open) run = {{start, 0}, attributes};
                open = true;
                run.range.length += segment.length;
            } else {
                line.runs.push_back(run);
                run = {{start, segment.length}, attributes};
            }
            start += segment.length;
        }
        if (open && run.range.length > 0) line.runs.push_back(run);
    }
    // An empty string gets no paragraph style.
    if (length > 0)
        line.paragraphStyle = theme.createParagraphStyleForString(string, textRectWidth, indentWrappedLines);
    return line;
}

} // namespace kr
