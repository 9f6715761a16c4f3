#pragma once

#include "document/KRRange.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kr {

// The scope a grammar gives to one capture group of a match: by number, or by group name when
// captureIndex is KRNotFound.
struct KRSyntaxNodeCapture {
    uint32_t captureIndex = KRNotFound;
    std::string captureName;
    std::optional<std::string> scopeName;

    bool operator==(const KRSyntaxNodeCapture&) const = default;
};

} // namespace kr
