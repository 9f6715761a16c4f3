#pragma once

#include "files/KRStringEncoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace kr {

enum class KRByteOrder { BigEndian, LittleEndian };

// The byte order of this machine: what UTF-16 and UTF-32 with a mark are written in unless a file's own
// order is known.
KRByteOrder KRHostByteOrder();

// The text that bytes hold in encoding, or none when some bytes are not valid in it (strict: nothing is
// replaced) or the encoding has no converter. For UTF-16 and UTF-32 with a mark, a leading byte-order mark
// gives the order and is dropped; without one the bytes are read big-endian. Other encodings keep every
// character, a leading U+FEFF included.
std::optional<std::u16string> KRDecodeString(std::string_view bytes, KRStringEncoding encoding);

// The bytes of text in encoding (KRStringEncodingNone meaning UTF-8), or none when a character cannot be
// represented in it or the encoding has no converter. UTF-16 and UTF-32 with a mark get the mark and then
// the units in the given order.
std::optional<std::string> KREncodeString(std::u16string_view text, KRStringEncoding encoding,
                                          KRByteOrder markedOrder = KRHostByteOrder());

} // namespace kr
