#pragma once

#include "foundation/KRError.h"

#include <filesystem>
#include <string_view>

namespace kr {

// Replaces a file's contents all at once: the bytes go to a temporary file in the same folder, which is
// flushed to the disk and then renamed over the target. Readers, and the file after a crash, see either
// the old contents or the new, never a mixture. On failure the target is untouched, the temporary file is
// removed and error names the step that failed. The new file is readable by its owner only, unless the
// options say otherwise.
struct KRAtomicWriteOptions {
    // Give the new file the permission bits (and, where allowed, the owner) of the file it replaces; a new
    // file gets the usual 0666 less the process's umask.
    bool keepPermissions = false;
    // When file is a symbolic link (or a chain of them), replace the file it finally names and keep the
    // links, instead of putting a plain file in place of the link.
    bool throughSymbolicLinks = false;
};

bool KRWriteFileAtomically(const std::filesystem::path& file, std::string_view contents, KRError* error,
                           KRAtomicWriteOptions options = {});

} // namespace kr
