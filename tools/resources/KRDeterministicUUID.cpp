#include "KRDeterministicUUID.h"

#include <cstdint>
#include <cstdio>

namespace kr {

namespace {

// 64-bit FNV-1a from a given start; two runs give the 128 bits.
uint64_t fnv1a(std::string_view text, uint64_t hash) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

std::string KRDeterministicUUID(std::string_view text) {
    uint64_t high = fnv1a(text, 0xcbf29ce484222325ULL);
    uint64_t low = fnv1a(text, high ^ 0x9e3779b97f4a7c15ULL);
    high = (high & ~0xF000ULL) | 0x8000ULL;     // version 8: custom
    low = (low & ~(3ULL << 62)) | (2ULL << 62); // RFC 9562 variant
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%04X-%012llX", unsigned(high >> 32),
                  unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF), unsigned(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return buffer;
}

} // namespace kr
