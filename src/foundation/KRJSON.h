#pragma once

#include "foundation/KRError.h"
#include "foundation/KRValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace kr {

inline constexpr const char* KRJSONErrorDomain = "KRJSONErrorDomain";
enum KRJSONErrorCode : int64_t {
    KRJSONSyntaxError = 1,   // not well-formed JSON
    KRJSONNestingError = 2,  // arrays and objects nested deeper than KRJSON::maximumDepth
    KRJSONTooLargeError = 3, // more than KRJSON::maximumValues values
};

// JSON text to and from KRValue. Comments (// and /* */) are allowed when reading; null, booleans,
// numbers, strings, arrays and objects map to the KRValue types of the same names.
class KRJSON {
public:
    static constexpr int maximumDepth = 512;
    static constexpr size_t maximumValues = 1'000'000;

    // The value of a whole JSON text (UTF-8, no byte-order mark); nullopt and error on any fault. Of
    // duplicate keys the last wins; an integer beyond the 64-bit range becomes a real.
    static std::optional<KRValue> read(std::string_view text, KRError* error);

    // Pretty-printed JSON (four spaces, keys in byte order, final newline). Reals that JSON cannot hold
    // (NaN, infinities) become null, dates their ISO 8601 text, data its Base64 text, and ill-formed
    // UTF-8 in strings U+FFFD, so the output always reads back.
    // Compact leaves out every optional blank and line break, for data that only programs read.
    enum class Layout { Pretty, Compact };
    static std::string write(const KRValue& value, Layout layout = Layout::Pretty);
};

} // namespace kr
