/*
 * reset records one bit per folded byte and one hashed bit per pair of neighbouring folded bytes.
 * mayHold tests the same bits for each byte and pair of a needle and answers false at the first
 * missing bit.
 */
#include "syntax/KRBytePairSet.h"

namespace kr {

void KRBytePairSet::reset(std::string_view text) {
    // Plain arrays, which the text cannot alias: this runs once for every line that is searched.
    uint64_t bytes[4] = {};
    uint64_t pairs[kPairBits / 64] = {};
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    unsigned high = 0;
    unsigned previous = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned byte = fold(char(data[i]));
        // The OR of all bytes has its high bit set exactly when some byte is 0x80 or above.
        high |= byte;
        bytes[byte / 64] |= uint64_t(1) << (byte % 64);
        // The first byte has no left neighbour, so a one-byte text sets no pair bits.
        if (i > 0) {
            const uint32_t pair = pairBit(previous, byte);
            pairs[pair / 64] |= uint64_t(1) << (pair % 64);
        }
        previous = byte;
    }
    std::copy(std::begin(bytes), std::end(bytes), bytes_.begin());
    std::copy(std::begin(pairs), std::end(pairs), pairs_.begin());
    ascii_ = high < 0x80;
}

bool KRBytePairSet::mayHold(std::string_view needle) const {
    unsigned char previous = 0;
    for (size_t i = 0; i < needle.size(); ++i) {
        const unsigned char byte = fold(needle[i]);
        if (!test(bytes_.data(), byte)) return false;
        if (i > 0 && !test(pairs_.data(), pairBit(previous, byte))) return false;
        previous = byte;
    }
    return true;
}

} // namespace kr
