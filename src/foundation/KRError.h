#pragma once

#include <cstdint>
#include <string>

namespace kr {

// What an operation that can fail reports, next to its success flag or empty result. No exception
// crosses a layer.
struct KRError {
    std::string domain;
    int64_t code = 0;
    std::string description;

    bool operator==(const KRError&) const = default;
};

} // namespace kr
