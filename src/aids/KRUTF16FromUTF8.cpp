#include "aids/KRUTF16FromUTF8.h"

#include <unicode/ustring.h>

#include <climits>

namespace kr {

std::u16string KRUTF16FromUTF8(std::string_view text) {
    if (text.empty() || text.size() > INT32_MAX) return {};
    // A UTF-16 form never has more code units than the UTF-8 form has bytes.
    std::u16string result(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
    if (U_FAILURE(error)) return {};
    result.resize(static_cast<size_t>(length));
    return result;
}

} // namespace kr
