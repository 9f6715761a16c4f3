#pragma once

#include "files/KRStringCodec.h"
#include "files/KRStringEncoding.h"
#include "files/KRTextFileBuffer.h"

#include <optional>
#include <string>
#include <string_view>

namespace kr {

// A file's text as the decoding chain found it, line ends still as in the file.
struct KRDecodedText {
    std::u16string text;
    KRStringEncoding encoding = KRStringEncodingUnset; // the encoding actually used
    // The byte-order mark the file started with, left out of text; written again when the file is saved
    // in the same encoding, so an edit does not change the file's form. UTF-16 and UTF-32 with a mark
    // that had none were read big-endian and get the big-endian mark.
    std::string byteOrderMark;
};

// Decodes a file's bytes, trying in turn: the stored encoding (when not unset); detection of a UTF-8,
// UTF-16 or UTF-32 byte-order mark, then strict UTF-8; the declared charset of a file below 1 MiB
// (see guessEncodingFromData; UTF-8 when it names nothing known); UTF-8; ISO Latin 1; the locale's
// encoding. None when no step gives text.
std::optional<KRDecodedText> KRDecodeTextFile(std::string_view bytes, KRStringEncoding storedEncoding);
// The same chain over a file read into a buffer: UTF-8 and ISO Latin 1 are decoded in the buffer itself,
// whose room is then the text's (KRTextStorage::capacityFor), ready for the document to adopt.
std::optional<KRDecodedText> KRDecodeTextFile(KRTextFileBuffer&& buffer, KRStringEncoding storedEncoding);

// The bytes of text in encoding with the mark recorded at reading, when the encoding is the one the mark
// belongs to (UTF-8, or UTF-16 and UTF-32 with a mark, whose order the mark gives).
std::optional<std::string> KREncodeTextFile(std::u16string_view text, KRStringEncoding encoding,
                                            std::string_view byteOrderMark);

} // namespace kr
