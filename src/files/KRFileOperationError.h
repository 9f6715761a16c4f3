#pragma once

#include "foundation/KRError.h"

#include <filesystem>
#include <string_view>

namespace kr {

// Failures of the file operations, told in the user's language: the description is a sentence from the
// strings table that names the item and says why. System failures keep their errno as the code; refusals
// of the operations themselves have codes of their own.
inline constexpr const char* KRFileOperationErrorDomain = "KRFileOperationErrorDomain";

enum KRFileOperationErrorCode : int64_t {
    KRFileOperationInvalidName = 10001,    // empty, "." or "..", or a character the name rule forbids
    KRFileOperationNameTaken = 10002,      // the target exists
    KRFileOperationNotRegularFile = 10003, // a named pipe, socket or device
    KRFileOperationIntoItself = 10004,     // a folder moved or copied into itself
    KRFileOperationCopyMismatch = 10005,   // a copy read back differs from its original
    KRFileOperationTooLarge = 10006,       // a file too large to open at all
};

// The sentence for an errno value about item (only its last component is shown).
KRError KRFileOperationErrorForCode(int code, const std::filesystem::path& item);
// A refusal: key is the strings-table key of a sentence with one "%@" for the item's name.
KRError KRFileOperationRefusal(KRFileOperationErrorCode code, std::string_view key,
                               const std::filesystem::path& item);

// The name shown for a path in messages: its last component, or the whole path when it has none.
std::string KRDisplayName(const std::filesystem::path& item);

} // namespace kr
