#pragma once

#include "editing/KRLineLayoutService.h"
#include "syntax/KRSize.h"

namespace kr {

// Lays out lines as if every character cell were equally wide: characterSize.width per UTF-16 unit (a
// surrogate pair counts once), tabs to the paragraph style's tab interval (tabWidth cells when it has
// none), and every visual line characterSize.height tall. Wraps after the last blank that fits, or at the
// last cell that fits when no blank does; a wrapped line's continuation starts at the head indent. Exact
// and without a display, so tests of the geometry can name their expected points.
class KRFixedPitchLineLayoutService final : public KRLineLayoutService {
public:
    explicit KRFixedPitchLineLayoutService(KRSize characterSize = {7, 14}, unsigned tabWidth = 4)
        : characterSize_(characterSize), tabWidth_(tabWidth == 0 ? 1 : tabWidth) {}

    std::shared_ptr<const KRLineLayout> layoutLine(const KRAttributedLine& line, float width) const override;

    KRSize characterSize() const { return characterSize_; }

private:
    KRSize characterSize_;
    unsigned tabWidth_;
};

} // namespace kr
