#pragma once

#include "document/KRLineIndex.h"

#include <cstdint>

namespace kr {

// A run of document lines: count lines from first.
struct KRLineSpan {
    KRLineIndex first;
    uint32_t count = 0;

    KRLineIndex end() const { return KRLineIndex(first.value + count); }
    bool contains(KRLineIndex line) const { return line >= first && line < end(); }
    bool operator==(const KRLineSpan&) const = default;
};

} // namespace kr
