#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace kr::test {

// The seeds a randomized test runs: the one in QUILLOMAT_SEED when it is set, to replay a failure that
// printed it, otherwise the test's own defaults.
inline std::vector<uint64_t> KRTestSeeds(std::initializer_list<uint64_t> defaults) {
    if (const char* value = std::getenv("QUILLOMAT_SEED"); value && *value)
        return {std::strtoull(value, nullptr, 0)};
    return defaults;
}

} // namespace kr::test
