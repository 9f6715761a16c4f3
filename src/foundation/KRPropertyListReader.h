#pragma once

#include "foundation/KRError.h"
#include "foundation/KRValue.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kr {

inline constexpr const char* KRPropertyListErrorDomain = "KRPropertyListErrorDomain";
enum KRPropertyListErrorCode : int64_t {
    KRPropertyListFileError = 1,     // the file could not be opened or read, or is not a regular file
    KRPropertyListTooLargeError = 2, // more than maximumSize bytes or maximumObjects values
    KRPropertyListSyntaxError = 3,   // not well-formed in the form read
    KRPropertyListNestingError = 4,  // arrays and dictionaries nested deeper than maximumDepth
    KRPropertyListEncodingError = 5, // a UTF-16 text with an odd number of bytes
};

enum class KRPropertyListFormat { XML, Binary, OpenStep, JSON };

// Reads grammar, theme, preference and definition files in any of the forms they come in: XML and binary
// property lists (through libplist), old-style OpenStep property lists and JSON with comments. Every
// reader takes untrusted bytes: it answers a value, or nullopt and an error, and never throws, crashes or
// recurses without bound.
class KRPropertyListReader {
public:
    static constexpr size_t maximumSize = size_t(64) << 20;
    static constexpr int maximumDepth = 512;
    // Values in one file, counting a value each time it is referred to: far beyond any real grammar, but
    // it keeps a small hostile file from expanding into gigabytes.
    static constexpr size_t maximumObjects = 1'000'000;

    // Reads bytes whose form is recognised from their start: "bplist00" binary; "<?xml", "<plist" or
    // "<!" XML; '{' or '[' JSON when they parse as JSON; anything else OpenStep. A UTF-8 byte-order mark
    // is skipped and UTF-16 (with byte-order mark) is converted first. format, when given, receives the
    // form that was read (or tried last).
    static std::optional<KRValue> read(std::string_view bytes, KRError* error,
                                       KRPropertyListFormat* format = nullptr);

    // read() on a file's contents; a file that is not a regular file, or larger than maximumSize, is
    // refused without reading it.
    static std::optional<KRValue> readFile(const std::filesystem::path& path, KRError* error,
                                           KRPropertyListFormat* format = nullptr);

    // The single forms. readXML and readOpenStep accept the same byte-order marks and UTF-16 as read().
    static std::optional<KRValue> readXML(std::string_view bytes, KRError* error);
    static std::optional<KRValue> readBinary(std::string_view bytes, KRError* error);
    static std::optional<KRValue> readOpenStep(std::string_view bytes, KRError* error);
};

} // namespace kr
