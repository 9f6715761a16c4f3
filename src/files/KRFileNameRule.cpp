#include "files/KRFileNameRule.h"

#include "files/KRFileOperationError.h"
#include "foundation/KRLocalizedStrings.h"

namespace kr {

bool KRIsValidFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("<>|/\\:?*\0", 9)) == std::string_view::npos;
}

bool KRCheckFileName(std::string_view name, KRError* error) {
    if (KRIsValidFileName(name)) return true;
    if (error) {
        // The name itself may hold a NUL or be empty, so it is shown only up to the first NUL.
        const std::string shown(name.substr(0, name.find('\0')));
        *error = {KRFileOperationErrorDomain, KRFileOperationInvalidName,
                  KRLocalizedFormat("fileOperation.error.invalidName", {shown})};
    }
    return false;
}

} // namespace kr
