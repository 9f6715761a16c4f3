#pragma once

#include "syntax/KRAttributedLine.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kr {

class KRScopeTreeNode;
class KRSyntaxTheme;

struct KRScopedLineSegment {
    uint32_t length; // UTF-16 code units, never 0
    KRScopeTreeNode* scopeTreeNode;
};

// One highlighted line: segments without gaps over the whole line including its delimiter, each bound to
// the scope tree node of its scope path. Filled while the line is parsed and never changed once stored,
// so readers may share it. Its nodes belong to the highlighter's scope tree.
class KRScopedLine {
public:
    static constexpr uint32_t kMergedRunsMinimumLength = 200;

    void addSegmentWithLength(uint32_t length, KRScopeTreeNode* scopeTreeNode);
    // The node of the segment containing location; none past the end.
    KRScopeTreeNode* scopeTreeNodeAtLocation(uint32_t location) const;
    const std::vector<KRScopedLineSegment>& lineSegments() const { return lineSegments_; }

    // The line's text with the attributes of its segments. Lines of kMergedRunsMinimumLength units or more
    // get merged runs: blank segments in the theme's plain attributes join the run before them, and
    // neighbours with equal attributes share one run, so the layout sees few runs.
    KRAttributedLine attributedStringWithString(std::u16string_view string, const KRSyntaxTheme& theme,
                                                float textRectWidth, bool indentWrappedLines) const;

private:
    std::vector<KRScopedLineSegment> lineSegments_;
};

} // namespace kr
