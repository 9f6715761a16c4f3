#pragma once

#include "document/KRRange.h"
#include "editing/KRCodeEditorTextPosition.h"

#include <optional>
#include <string>

namespace kr {

// A range of the text-input protocol. A range whose location is KRNotFound does not exist, so the maker
// answers none for it.
struct KRCodeEditorTextRange {
    KRRange range;

    static std::optional<KRCodeEditorTextRange> rangeWithRange(KRRange range) {
        if (range.location == KRNotFound) return std::nullopt;
        return KRCodeEditorTextRange{range};
    }
    KRCodeEditorTextPosition start() const { return {range.location}; }
    KRCodeEditorTextPosition end() const { return {range.end()}; }
    bool isEmpty() const { return range.length == 0; }
    std::string description() const {
        return "<KRCodeEditorTextRange {" + std::to_string(range.location) + ", " +
               std::to_string(range.length) + "}>";
    }
    bool operator==(const KRCodeEditorTextRange&) const = default;
};

// Directions and granularities of caret movement and of the tokenizer, numbered as the text-input
// protocol numbers them.
enum class KRTextDirection : uint8_t { forward = 0, backward = 1, right = 2, left = 3, up = 4, down = 5 };
enum class KRTextGranularity : uint8_t {
    character = 0,
    word = 1,
    sentence = 2,
    paragraph = 3,
    line = 4,
    document = 5
};

} // namespace kr
