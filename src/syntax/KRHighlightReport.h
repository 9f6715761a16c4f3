#pragma once

#include "document/KRLineIndex.h"
#include "document/KRLineSpan.h"

#include <cstdint>
#include <vector>

namespace kr {

// Which lines a highlighting call or batch parsed again and stored anew, as runs of neighbouring 0-based
// line indexes, so that a view repaints exactly those. Highlighting goes forward from the first invalid
// line, so the runs ascend and never overlap; there is more than one only where it skipped lines that
// were still valid (edits in several places).
class KRHighlightReport {
public:
    // Adds a line highlighted after those added so far.
    void addLine(KRLineIndex line);

    const std::vector<KRLineSpan>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }
    uint32_t lineCount() const;
    bool contains(KRLineIndex line) const;

private:
    std::vector<KRLineSpan> lines_;
};

} // namespace kr
