#pragma once

#include "foundation/KRValue.h"

#include <string>

namespace kr {

// Writes a value as an XML property list, the form in which grammars, themes and bundle descriptions are
// traditionally exchanged. The output always reads back through KRPropertyListReader: null values (which
// the format cannot hold) and non-finite reals are left out, ill-formed UTF-8 becomes U+FFFD and control
// characters that XML forbids are dropped. Dictionary keys come out in byte order, so equal values give
// equal files. A top-level value without a form gives an empty dictionary.
class KRPropertyListWriter {
public:
    static std::string xml(const KRValue& value);
};

} // namespace kr
