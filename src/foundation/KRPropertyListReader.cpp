/*
 * Turns bytes or a file into a KRValue by recognising the form from the start of the bytes and
 * handing them to one of the single-form readers. readFile reads the whole file within
 * maximumSize, passes it to read, and puts the path in front of any error. read picks binary by
 * its signature, then XML by its opening markup, then OpenStep for anything that does not start
 * with '{' or '['. Text starting with those is tried as JSON, and '{' text that fails only on
 * syntax is tried again as OpenStep.
 */
#include "foundation/KRPropertyListReader.h"

#include "foundation/KRJSON.h"
#include "foundation/KRUTF8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

namespace {

// Fills the error only when the caller asked for one, so every failure path can end in a single
// return.
std::optional<KRValue> fail(KRError* error, KRPropertyListErrorCode code, std::string description) {
    if (error) *error = {KRPropertyListErrorDomain, code, std::move(description)};
    return std::nullopt;
}

// The text from its first character that is neither white space nor inside a // or /* */ comment: JSON
// definition files and old-style property lists often begin with a comment.
std::string_view withoutLeadingSpaceAndComments(std::string_view text) {
    while (true) {
        size_t start = text.find_first_not_of(" \t\r\n\f\v");
        if (start == std::string_view::npos) return {};
        text.remove_prefix(start);
        size_t end;
        if (text.starts_with("//")) {
            end = text.find('\n');
        } else if (text.starts_with("/*")) {
            end = text.find("*/", 2);
            if (end != std::string_view::npos) end += 1;
        } else {
            return text;
        }
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + 1);
    }
}

// The JSON reader's limit failures keep their own property-list codes, so nesting and size limits
// read the same whatever the form. Anything else counts as syntax.
KRPropertyListErrorCode codeForJSONError(const KRError& error) {
    switch (error.code) {
    case KRJSONNestingError:
        return KRPropertyListNestingError;
    case KRJSONTooLargeError:
        return KRPropertyListTooLargeError;
    default:
        return KRPropertyListSyntaxError;
    }
}

} // namespace

std::optional<KRValue> KRPropertyListReader::read(std::string_view bytes, KRError* error,
                                                  KRPropertyListFormat* format) {
    KRPropertyListFormat ignored;
    if (!format) format = &ignored;
    // The size limit is checked before any form is tried, so oversized input reaches no parser.
    if (bytes.size() > maximumSize)
        return fail(error, KRPropertyListTooLargeError, "property list too large");
    if (bytes.starts_with("bplist")) {
        *format = KRPropertyListFormat::Binary;
        return readBinary(bytes, error);
    }

    std::string storage;
    if (!KRDecodeUnicodeBytes(bytes, storage)) {
        *format = KRPropertyListFormat::XML;
        return fail(error, KRPropertyListEncodingError, "UTF-16 text with an odd number of bytes");
    }
    std::string_view start = withoutLeadingSpaceAndComments(bytes);
    // Only the start after white space and comments decides the form. The full bytes, comments
    // included, go to the chosen reader.
    if (start.starts_with("<?xml") || start.starts_with("<plist") || start.starts_with("<!")) {
        *format = KRPropertyListFormat::XML;
        return readXML(bytes, error);
    }
    if (!start.starts_with("{") && !start.starts_with("[")) {
        *format = KRPropertyListFormat::OpenStep;
        return readOpenStep(bytes, error);
    }

    KRError jsonError;
    if (std::optional<KRValue> value = KRJSON::read(bytes, &jsonError)) {
        *format = KRPropertyListFormat::JSON;
        return value;
    }
    // '[' begins no old-style property list; '{' begins both forms, and either may be the broken one. A
    // text that was JSON up to a limit is not tried again as the other form.
    KRError openStepError;
    // format is set to OpenStep before the attempt, so on failure it names the form tried last.
    // The error then carries the OpenStep code with both descriptions.
    if (start.starts_with("{") && jsonError.code == KRJSONSyntaxError) {
        *format = KRPropertyListFormat::OpenStep;
        if (std::optional<KRValue> value = readOpenStep(bytes, &openStepError)) return value;
        if (error) {
            *error = {KRPropertyListErrorDomain, openStepError.code,
                      "neither JSON (" + jsonError.description + ") nor an " + openStepError.description};
        }
        return std::nullopt;
    }
    *format = KRPropertyListFormat::JSON;
    if (error)
        *error = {KRPropertyListErrorDomain, codeForJSONError(jsonError), "JSON: " + jsonError.description};
    return std::nullopt;
}

std::optional<KRValue> KRPropertyListReader::readFile(const std::filesystem::path& path, KRError* error,
                                                      KRPropertyListFormat* format) {
    auto fileError = [&](const char* what, int code) {
        return fail(error, KRPropertyListFileError, path.string() + ": " + what + ": " + std::strerror(code));
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below as not a regular file.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return fileError("cannot open", errno);
    // Closes the descriptor on every return below, early failures included.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};

    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return fileError("cannot inspect", errno);
    if (!S_ISREG(status.st_mode))
        return fail(error, KRPropertyListFileError, path.string() + ": not a regular file");
    if (static_cast<uint64_t>(status.st_size) > maximumSize) {
        return fail(error, KRPropertyListTooLargeError,
                    path.string() + ": " + std::to_string(status.st_size) +
                        " bytes, more than a property list may have");
    }

    // Read to the end rather than trusting the size: the file may grow or shrink while it is read.
    std::string bytes;
    // One byte beyond the reported size lets an unchanged file end with a zero-byte read into
    // spare room, without growing the buffer. Example: st_size 10 gives 11 bytes; ten are read,
    // then the next read answers 0.
    bytes.resize(static_cast<size_t>(status.st_size) + 1);
    size_t filled = 0;
    while (true) {
        if (filled == bytes.size()) {
            // Growth stops at maximumSize + 1 bytes, so a buffer that fills at that size shows the
            // file exceeds the limit.
            if (bytes.size() > maximumSize) {
                return fail(error, KRPropertyListTooLargeError,
                            path.string() + ": more than a property list may have");
            }
            bytes.resize(std::min(bytes.size() * 2, maximumSize + 1));
        }
        ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            return fileError("cannot read", errno);
        }
        if (count == 0) break;
        filled += static_cast<size_t>(count);
    }
    bytes.resize(filled);

    std::optional<KRValue> value = read(bytes, error, format);
    // Failures from read() get the path put in front here; the failures above already carry it.
    if (!value && error) error->description = path.string() + ": " + error->description;
    return value;
}

} // namespace kr
