#pragma once

#include "editing/KRClipboard.h"

namespace kr {

// The editor's clipboard on the desktop's clipboard (QClipboard, plain text).
class KRQtClipboard final : public KRClipboard {
public:
    bool hasString() const override;
    std::optional<std::u16string> string() const override;
    void setString(std::u16string_view string) override;
};

} // namespace kr
