#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace kr {

// The bytes of a text and the pairs of neighbouring bytes in it, ASCII letters taken in lower case, as
// bits: whether the text can hold a short needle is then a few bit tests instead of a search through it.
// Pairs share bits, so the answer "may hold" can be wrong; "does not hold" never is.
class KRBytePairSet {
public:
    void reset(std::string_view text);

    // False only when the text holds no run of needle's bytes, compared ignoring the case of ASCII letters.
    bool mayHold(std::string_view needle) const;
    // Whether every byte of the text is ASCII.
    bool isASCII() const { return ascii_; }

private:
    static constexpr uint32_t kPairBits = 2048;
    static unsigned char fold(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte | (unsigned(byte - 'A') < 26 ? 0x20 : 0);
    }
    static uint32_t pairBit(unsigned char first, unsigned char second) {
        // The top bits of a multiplicative hash spread the few bytes text uses over the whole table.
        return ((uint32_t(first) << 8 | second) * 0x9E3779B1u) >> 21;
    }
    static bool test(const uint64_t* bits, uint32_t bit) { return (bits[bit / 64] >> (bit % 64)) & 1; }
    static void set(uint64_t* bits, uint32_t bit) { bits[bit / 64] |= uint64_t(1) << (bit % 64); }

    std::array<uint64_t, 4> bytes_{};
    std::array<uint64_t, kPairBits / 64> pairs_{};
    bool ascii_ = true;
};

} // namespace kr
