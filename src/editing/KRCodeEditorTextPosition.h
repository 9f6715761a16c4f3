#pragma once

#include <cstdint>
#include <string>

namespace kr {

// A position of the text-input protocol: a UTF-16 offset into the editor's text. The Qt view maps Qt's
// input-method positions onto it.
struct KRCodeEditorTextPosition {
    uint32_t index = 0;

    static KRCodeEditorTextPosition positionWithIndex(uint32_t index) { return {index}; }
    // -1, 0 or 1 as this position lies before, at or after the other.
    int compare(const KRCodeEditorTextPosition& other) const {
        return index < other.index ? -1 : (index > other.index ? 1 : 0);
    }
    std::string description() const { return "<KRCodeEditorTextPosition " + std::to_string(index) + ">"; }
    bool operator==(const KRCodeEditorTextPosition&) const = default;
};

} // namespace kr
