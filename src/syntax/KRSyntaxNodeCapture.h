#pragma once

#include "document/KRRange.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kr {

class KRSyntaxNode;

// The scope a grammar gives to one capture group of a match: by number, or by group name when
// captureIndex is KRNotFound. With rules of its own ("patterns"), the group's text is tokenized again
// with them, inside the group only.
struct KRSyntaxNodeCapture {
    uint32_t captureIndex = KRNotFound;
    std::string captureName;
    std::optional<std::string> scopeName;
    std::shared_ptr<KRSyntaxNode> rule; // the capture's own rules, or none
    bool scopeNameHasCaptures = false;  // scopeName takes text from the match ("$1")

    bool operator==(const KRSyntaxNodeCapture&) const = default;
};

} // namespace kr
