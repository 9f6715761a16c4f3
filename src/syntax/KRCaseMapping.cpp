/*
 * Wraps ICU's UTF-16 upper-case, lower-case and case-folding functions behind one helper. The
 * helper sizes the output buffer, retries once on overflow and returns the input unchanged on any
 * failure.
 */
#include "syntax/KRCaseMapping.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>

namespace kr {

namespace {

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::u16string mapped(std::u16string_view text, CaseMapping mapping) {
    // Empty text is returned without calling ICU. Texts longer than INT32_MAX / 4 are returned
    // unmapped, which keeps the lengths passed to ICU within int32_t.
    if (text.empty() || text.size() > INT32_MAX / 4) return std::u16string(text);
    constexpr const char* kRootLocale = "";
    // Most texts keep their length; the rare growth is met by a second call with the size ICU asks for.
    std::u16string result(text.size() + 2, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = mapping(result.data(), static_cast<int32_t>(result.size()), text.data(),
                             static_cast<int32_t>(text.size()), kRootLocale, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        // With the overflow error, ICU's returned length is the size the full result needs.
        result.assign(static_cast<size_t>(length), u'\0');
        error = U_ZERO_ERROR;
        length = mapping(result.data(), static_cast<int32_t>(result.size()), text.data(),
                         static_cast<int32_t>(text.size()), kRootLocale, &error);
    }
    if (U_FAILURE(error)) return std::u16string(text);
    // The buffer may be longer than the result, so it is cut to the length ICU reports.
    result.resize(static_cast<size_t>(length));
    return result;
}

// Folding takes options where the other mappings take a locale.
int32_t foldCase(UChar* destination, int32_t capacity, const UChar* source, int32_t length, const char*,
                 UErrorCode* error) {
    return u_strFoldCase(destination, capacity, source, length, U_FOLD_CASE_DEFAULT, error);
}

} // namespace

std::u16string KRUppercaseString(std::u16string_view text) {
    return mapped(text, u_strToUpper);
}

std::u16string KRLowercaseString(std::u16string_view text) {
    return mapped(text, u_strToLower);
}

std::u16string KRFoldCaseString(std::u16string_view text) {
    return mapped(text, foldCase);
}

} // namespace kr
