#pragma once

#include <string>

namespace kr {

// One word a completion set offers. append is inserted after it as a snippet; replace is a snippet
// inserted instead of it (empty: none).
struct KRCodeCompletionEntry {
    std::u16string string;
    std::u16string append;
    std::u16string replace;
    std::u16string foldedString; // string with case folded, the key entries are ordered and found by

    // The order of the candidate list: case-insensitive, then by the exact text so the order is total.
    static bool compare(const KRCodeCompletionEntry& a, const KRCodeCompletionEntry& b) {
        return a.foldedString != b.foldedString ? a.foldedString < b.foldedString : a.string < b.string;
    }
};

} // namespace kr
