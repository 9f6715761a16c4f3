#pragma once

#include "editing/KRLineLayoutService.h"
#include "syntax/KRFontDescriptor.h"
#include "syntax/KRSize.h"

#include <QFont>

#include <mutex>

namespace kr {

class KRQtFontSystem;

// The editor core's text-layout service on QTextLayout. The view sets the theme's normal font and the
// character cell whenever they change; lines laid out afterwards use them. Answers from any thread.
class KRQtLineLayoutService final : public KRLineLayoutService {
public:
    explicit KRQtLineLayoutService(const KRQtFontSystem& fonts);

    void setNormalFont(const KRFontDescriptor& font, KRSize characterSize);
    std::shared_ptr<const KRLineLayout> layoutLine(const KRAttributedLine& line, float width) const override;

private:
    const KRQtFontSystem& fonts_;
    mutable std::mutex mutex_;
    QFont baseFont_;
    KRFontDescriptor baseDescriptor_;
    KRSize characterSize_{7, 14};
};

} // namespace kr
