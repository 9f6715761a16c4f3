#pragma once

#include "files/KRStringEncoding.h"

#include <string_view>

namespace kr {

// The encoding a file's bytes declare or mark: the name after the first "charset=" (as in an HTML meta
// tag), else the value of an XML declaration's "encoding=" that ends right before "?>"; then a UTF-8 or
// UTF-16 byte-order mark; 0 when there is nothing to go by. A declared name that is unknown gives
// KRStringEncodingUnset. A declaration thus wins over a mark.
KRStringEncoding guessEncodingFromData(std::string_view bytes);

} // namespace kr
