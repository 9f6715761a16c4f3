/*
 * Reads a group's byte offsets from the Oniguruma region and converts the UTF-8 source bytes
 * between them into UTF-16.
 */
#include "syntax/KROnigurumaMatchResult.h"

#include "foundation/KRUTF8.h"

#include <oniguruma.h>

namespace kr {

uint32_t KROnigurumaMatchResult::groupCount() const {
    // A region with no registers, or a negative count, gives 0 groups.
    return region_.num_regs > 0 ? static_cast<uint32_t>(region_.num_regs) : 0;
}

std::u16string KROnigurumaMatchResult::groupText(uint32_t group) const {
    // A region without offset arrays gives empty text for every group.
    if (group >= groupCount() || !region_.beg || !region_.end) return {};
    const int begin = region_.beg[group];
    const int end = region_.end[group];
    // ONIG_REGION_NOTPOS marks a group that did not take part.
    if (begin < 0 || end < begin || static_cast<size_t>(end) > source_.size()) return {};
    return KRUTF8ToUTF16(source_.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

} // namespace kr
