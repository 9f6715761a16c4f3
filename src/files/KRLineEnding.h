#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kr {

// How a file ends its lines. The editor always holds LF; the file's own kind is applied when writing.
enum KRLineEndingType : int32_t {
    KRLineEndingUnset = -1, // to be detected
    KRLineEndingLF = 0,
    KRLineEndingCRLF = 1,
    KRLineEndingCR = 2,
};

// "Unix (LF)", "Windows (CRLF)", "Mac (CR)"; empty for any other value.
std::string lineEndingNameForLineEndingType(int32_t type);

// The kind of the first line end: LF, CR LF or a lone CR; LF when the text has none.
KRLineEndingType KRDetectLineEndingType(std::u16string_view text);

// Every CR LF, CR and LF of text made the line end of type (LF for any value other than CR LF and CR).
// A mixture of endings comes out all of the one kind.
std::u16string convertString(std::u16string text, int32_t type);

} // namespace kr
