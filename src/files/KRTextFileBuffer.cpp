#include "files/KRTextFileBuffer.h"

#include "document/KRTextStorage.h"
#include "foundation/KRUTF8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

char* KRTextFileBuffer::prepare(size_t size) {
    // Room for a unit per byte, the document's terminating line feed and its gap, but only the first
    // size + 1 units are written: the bytes start more than size bytes in, past every unit written while
    // decoding them front to back, and the gap's pages stay untouched (not resident) until typing needs it.
    units_.reserve(KRTextStorage::capacityFor(static_cast<uint64_t>(size) + 1));
    const size_t before = size / 2 + 1;
    units_.assign(before + (size + 1) / 2, u'\0');
    offset_ = before * sizeof(char16_t);
    size_ = size;
    return reinterpret_cast<char*>(units_.data()) + offset_;
}

KRTextFileBuffer KRTextFileBuffer::withBytes(std::string_view bytes) {
    KRTextFileBuffer buffer;
    if (!bytes.empty())
        std::memcpy(buffer.prepare(bytes.size()), bytes.data(), bytes.size());
    else
        buffer.prepare(0);
    return buffer;
}

std::optional<KRTextFileBuffer> KRTextFileBuffer::read(const std::filesystem::path& path, KRError* error) {
    auto fail = [&](int code, const char* what) -> std::optional<KRTextFileBuffer> {
        if (error)
            *error = {KRPOSIXErrorDomain, code,
                      std::string(what) + " " + path.string() + ": " + std::strerror(code)};
        return std::nullopt;
    };
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return fail(errno, "cannot open");
    struct stat status {};
    size_t expected = 0;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        expected = static_cast<size_t>(status.st_size);
    if (expected >= KRTextStorage::kMaximumLength) {
        ::close(descriptor);
        return fail(EFBIG, "cannot read");
    }
    KRTextFileBuffer buffer;
    char* target = buffer.prepare(expected);
    size_t total = 0;
    std::string beyond; // what a file still growing has past its size when it was opened
    char more[65536];
    for (;;) {
        const bool full = total == expected;
        const ssize_t got = full ? ::read(descriptor, more, sizeof more)
                                 : ::read(descriptor, target + total, expected - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int code = errno;
            ::close(descriptor);
            return fail(code, "cannot read");
        }
        if (got == 0) break;
        if (full) {
            beyond.append(more, static_cast<size_t>(got));
            if (expected + beyond.size() >= KRTextStorage::kMaximumLength) {
                ::close(descriptor);
                return fail(EFBIG, "cannot read");
            }
        } else {
            total += static_cast<size_t>(got);
        }
    }
    ::close(descriptor);
    if (!beyond.empty()) return withBytes(std::string(buffer.bytes().substr(0, total)) + beyond);
    // A file that shrank leaves its bytes where they began; decoding in place still fits.
    buffer.size_ = total;
    return buffer;
}

std::optional<std::u16string> KRTextFileBuffer::takeUTF8(size_t skip) {
    const std::string_view text = bytes().substr(skip);
    if (!KRIsWellFormedUTF8(text)) return std::nullopt;
    return take(KRDecodeWellFormedUTF8(text, units_.data()));
}

std::u16string KRTextFileBuffer::takeLatin1() {
    const auto* source = reinterpret_cast<const unsigned char*>(bytes().data());
    char16_t* out = units_.data();
    // Front to back: unit i ends below byte i's place, which lies more than size_ bytes in.
    for (size_t i = 0; i < size_; ++i)
        out[i] = source[i];
    return take(size_);
}

std::u16string KRTextFileBuffer::take(size_t units) {
    std::u16string text = std::move(units_);
    units_.clear();
    offset_ = 0;
    size_ = 0;
    const uint64_t wanted = KRTextStorage::capacityFor(static_cast<uint64_t>(units) + 1);
    if (text.capacity() - units > 2 * (wanted - units)) {
        std::u16string exact;
        exact.reserve(wanted);
        exact.append(text, 0, units);
        return exact;
    }
    text.resize(units);
    return text;
}

} // namespace kr
