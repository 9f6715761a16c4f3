#pragma once

#include "editing/KRLineLayout.h"
#include "syntax/KRAttributedLine.h"

#include <memory>

namespace kr {

// The text-layout service the editor core asks to lay out one line: the Qt view answers with QTextLayout,
// KRFixedPitchLineLayoutService answers exactly for tests. Must answer from any thread.
class KRLineLayoutService {
public:
    virtual ~KRLineLayoutService() = default;

    // Lays out the line's string without its final delimiter unit, wrapping at width (the text area's
    // width; the paragraph style's head indent applies to continuation lines). The string has at least
    // two units: empty lines are never laid out.
    virtual std::shared_ptr<const KRLineLayout> layoutLine(const KRAttributedLine& line,
                                                           float width) const = 0;
};

} // namespace kr
