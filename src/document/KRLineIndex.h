#pragma once

#include <compare>
#include <cstdint>

namespace kr {

// A 0-based index of a document line. Kept apart from UTF-16 offsets (plain uint32_t, the unit of KRRange)
// so that the two cannot be mixed up where the editor converts between them.
struct KRLineIndex {
    uint32_t value = 0;

    constexpr KRLineIndex() = default;
    constexpr explicit KRLineIndex(uint32_t value) : value(value) {}
    auto operator<=>(const KRLineIndex&) const = default;
};

// A 1-based line number, for what the user sees (status display, search results) and for the
// highlighter's interface, which counts from 1.
struct KRLineNumber {
    uint32_t value = 1;

    constexpr KRLineNumber() = default;
    constexpr explicit KRLineNumber(uint32_t value) : value(value) {}
    auto operator<=>(const KRLineNumber&) const = default;
};

constexpr KRLineNumber KRLineNumberOf(KRLineIndex index) {
    return KRLineNumber(index.value + 1);
}
constexpr KRLineIndex KRLineIndexOf(KRLineNumber number) {
    return KRLineIndex(number.value - 1);
}

} // namespace kr
