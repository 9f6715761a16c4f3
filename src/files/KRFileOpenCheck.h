#pragma once

#include "foundation/KRError.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kr {

// What the editor learns about a path before it reads a byte of it.
struct KRFileOpenCheck {
    uint64_t size = 0;
    // Larger than the caller's limit: the user is asked before the file opens.
    bool needsConfirmation = false;
};

// The largest file a document can hold: its text is counted in 32-bit UTF-16 units, and a byte never
// decodes to more than one unit.
inline constexpr uint64_t KRMaximumOpenableFileSize = UINT32_MAX - 1;

// Looks at path (following links) without opening it: only a regular file of at most
// KRMaximumOpenableFileSize bytes can be opened. A named pipe (reading it waits for a writer for ever), a
// device (/dev/zero never ends), a socket, a folder or a missing path is refused with a message in the
// user's language that says what the path is. Files above confirmationLimit are flagged.
[[nodiscard]] std::optional<KRFileOpenCheck>
KRCheckFileForOpening(const std::filesystem::path& path, uint64_t confirmationLimit, KRError* error);

// The same check on a descriptor already open (opened with O_NONBLOCK, so that opening a named pipe did not
// wait): what is read is what was checked, even if the path changed meanwhile.
[[nodiscard]] std::optional<KRFileOpenCheck> KRCheckOpenedFileForOpening(int descriptor,
                                                                         const std::filesystem::path& path,
                                                                         uint64_t confirmationLimit,
                                                                         KRError* error);

} // namespace kr
