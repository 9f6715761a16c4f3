#pragma once

#include <filesystem>

namespace kr {

// Whether a file holds binary data rather than text, judged the way the editor decides whether to warn:
// a file that starts with a UTF-8, UTF-16 or UTF-32 byte-order mark is text; otherwise it is binary
// exactly when one of the 51,200 bytes after its first four is a zero byte (the first four are not
// looked at again, so a zero among them alone does not count). A file that cannot be opened or read,
// or is no regular file (a named pipe, a device), counts as binary without being read; a file of 0 or 1 byte
// is text.
bool KRCheckIfFileIsBinary(const std::filesystem::path& path);

} // namespace kr
