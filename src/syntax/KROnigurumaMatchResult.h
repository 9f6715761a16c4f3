#pragma once

#include "syntax/KRMatchResult.h"

#include <string_view>

// Oniguruma's OnigRegion. Declared rather than included: oniguruma.h collides with <regex.h> (both
// define this struct) and with ICU's UChar, and this header reaches code that uses either.
struct re_registers;

namespace kr {

// An Oniguruma match: the region of a search over a UTF-8 subject. Both must outlive this object. A group
// whose byte offsets do not lie inside the subject counts as not taking part.
class KROnigurumaMatchResult final : public KRMatchResult {
public:
    KROnigurumaMatchResult(std::string_view source, const re_registers& region)
        : source_(source), region_(region) {}

    uint32_t groupCount() const override;
    std::u16string groupText(uint32_t group) const override;

private:
    std::string_view source_;
    const re_registers& region_;
};

} // namespace kr
