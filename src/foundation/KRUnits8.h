#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace kr {

// Eight UTF-16 units compared at once, for scans that pass over text where nothing they look for can be
// (GCC's vector extensions: SSE2 on x86-64, NEON on ARM). Comparing two gives a KRMask8, all ones in each
// lane where the comparison holds.
using KRUnits8 = uint16_t __attribute__((vector_size(16)));
using KRMask8 = int16_t __attribute__((vector_size(16)));

// The eight units from p on, read at any alignment.
inline KRUnits8 KRLoadUnits8(const char16_t* p) {
    KRUnits8 units;
    std::memcpy(&units, p, sizeof units);
    return units;
}

// The lanes of a mask as one bit each, lane k at bit 8k: std::countr_zero(bits) / 8 is the first set lane
// and bits &= bits - 1 drops it, so a scan goes from one candidate to the next without a loop over units.
inline uint64_t KRLaneBits(KRMask8 mask) {
    static_assert(std::endian::native == std::endian::little, "lane k is byte k");
    using Bytes8 = int8_t __attribute__((vector_size(8)));
    const Bytes8 bytes = __builtin_convertvector(mask, Bytes8); // a packing instruction
    uint64_t word;
    std::memcpy(&word, &bytes, sizeof word);
    return word & 0x0101010101010101ull;
}

// Whether any lane of a mask is set.
inline bool KRAnyLane(KRMask8 mask) {
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

} // namespace kr
