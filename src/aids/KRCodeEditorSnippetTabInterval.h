#pragma once

#include "document/KRRange.h"

#include <cstdint>
#include <optional>

namespace kr {

// Where one field, mirror or transformed text of an inserted snippet lies: a range of UTF-16 units
// counted from the start of the inserted text, and the interval that encloses it (none at top level).
struct KRCodeEditorSnippetTabInterval {
    std::optional<uint32_t> parent;
    KRRange range;

    uint32_t location() const { return range.location; }
    uint32_t length() const { return range.length; }
    KRRange editorRangeWithInsertLocation(uint32_t insertLocation) const {
        return {insertLocation + range.location, range.length};
    }
};

} // namespace kr
