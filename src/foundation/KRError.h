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

// The domain of errors that an operating-system call reported; the code is the errno value.
inline constexpr const char* KRPOSIXErrorDomain = "KRPOSIXErrorDomain";

} // namespace kr
