#pragma once

#include "foundation/KRError.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// A file's bytes, read into the second half of a UTF-16 buffer with room for the text they decode to and
// for the document's gap. UTF-8 and ISO Latin 1, nearly every large file, are decoded where they lie, and the
// buffer becomes the document's storage: the file is held once, as its text, instead of as bytes plus
// text plus copies. The bytes stay untouched until a decoding succeeds.
class KRTextFileBuffer {
public:
    // Reads the file at path; none with the error (KRPOSIXErrorDomain) when it cannot be read or its text
    // would not fit a document.
    static std::optional<KRTextFileBuffer> read(const std::filesystem::path& path, KRError* error);
    // The same layout for bytes already in memory.
    static KRTextFileBuffer withBytes(std::string_view bytes);

    std::string_view bytes() const { return {reinterpret_cast<const char*>(units_.data()) + offset_, size_}; }

    // The text of the bytes after the first skip, decoded in place: none, the bytes untouched, when they
    // are not well-formed UTF-8. The buffer is empty afterwards.
    std::optional<std::u16string> takeUTF8(size_t skip);
    // Every byte as the character of the same value, in place. The buffer is empty afterwards.
    std::u16string takeLatin1();

private:
    // Allocates the buffer for size bytes and places them at its end (offset_ and size_ set).
    char* prepare(size_t size);
    // The decoded units, the rest of the buffer kept as room for typing unless that is far more than the
    // document would keep (text much shorter than its bytes); then the text is copied into a buffer of
    // its own size, once.
    std::u16string take(size_t units);

    std::u16string units_;
    size_t offset_ = 0; // where the bytes start, in bytes from the buffer's start
    size_t size_ = 0;
};

} // namespace kr
