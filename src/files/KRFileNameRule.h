#pragma once

#include "foundation/KRError.h"

#include <string_view>

namespace kr {

// The name rule of everything the user names (new files and folders, renames, copies): not empty, not "."
// or "..", and none of the characters < > | / \ : ? * nor a NUL. A name that passes names an item directly
// in the folder it is given for, never one elsewhere.
[[nodiscard]] bool KRIsValidFileName(std::string_view name);

// The rule with a message: false and an error (code KRFileOperationInvalidName) saying what names may not
// hold, in the user's language.
[[nodiscard]] bool KRCheckFileName(std::string_view name, KRError* error);

} // namespace kr
