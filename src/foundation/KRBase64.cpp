/*
 * Encodes bytes as Base64 three at a time: each 24-bit group is split into four 6-bit indices into
 * the alphabet, and positions past the end become '='.
 */
#include "foundation/KRBase64.h"

namespace kr {

std::string KRBase64Encode(const std::vector<uint8_t>& data) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string result;
    // Four characters per started group of three bytes, so 5 bytes give 8 characters.
    result.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t chunk = uint32_t(data[i]) << 16;
        if (i + 1 < data.size()) chunk |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < data.size()) chunk |= data[i + 2];
        result.push_back(alphabet[(chunk >> 18) & 63]);
        result.push_back(alphabet[(chunk >> 12) & 63]);
        // A final group of one byte yields two characters and "=="; a group of two bytes yields
        // three characters and "=".
        result.push_back(i + 1 < data.size() ? alphabet[(chunk >> 6) & 63] : '=');
        result.push_back(i + 2 < data.size() ? alphabet[chunk & 63] : '=');
    }
    return result;
}

} // namespace kr
