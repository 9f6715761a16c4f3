#pragma once

#include <string>
#include <string_view>

namespace kr {

// UTF-8 as UTF-16; every ill-formed sequence becomes U+FFFD, so the conversion never fails.
std::u16string KRUTF16FromUTF8(std::string_view text);

} // namespace kr
