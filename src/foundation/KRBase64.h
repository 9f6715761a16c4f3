#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kr {

// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string KRBase64Encode(const std::vector<uint8_t>& data);

} // namespace kr
