/*
 * Keeps the report as runs: each added line either grows the last run or starts a new one.
 */
#include "syntax/KRHighlightReport.h"

#include <algorithm>

namespace kr {

void KRHighlightReport::addLine(KRLineIndex line) {
    // Only a line equal to the last run's end() grows it; a repeated or earlier line starts a
    // separate run.
    if (!lines_.empty() && lines_.back().end() == line) {
        ++lines_.back().count;
    } else {
        lines_.push_back({line, 1});
    }
}

uint32_t KRHighlightReport::lineCount() const {
    uint32_t count = 0;
    // A plain sum of the run counts.
    for (const KRLineSpan& span : lines_)
        count += span.count;
    return count;
}

bool KRHighlightReport::contains(KRLineIndex line) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const KRLineSpan& span) { return span.contains(line); });
}

} // namespace kr
