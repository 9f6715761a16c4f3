/*
 * Turns errno values and refusals into KRError values whose description is a localized sentence
 * naming the item. KRFileOperationErrorForCode picks a strings-table key for each errno, grouping
 * related codes. For codes without a key it falls back to a sentence carrying the strerror text.
 * KRFileOperationRefusal uses a key given by the caller. Both name the item through KRDisplayName.
 */
#include "files/KRFileOperationError.h"

#include "foundation/KRLocalizedStrings.h"

#include <cerrno>
#include <cstring>

namespace kr {

namespace {

// The strings-table key for an errno value; none for the rare ones, which show the system's own text.
const char* keyForCode(int code) {
    // Codes that share a key read the same to the user, while the error still keeps the exact
    // errno as its code.
    switch (code) {
    case EACCES:
    case EPERM:
        return "fileOperation.error.permission";
    case EROFS:
        return "fileOperation.error.readOnly";
    case ENOSPC:
    case EDQUOT:
        return "fileOperation.error.noSpace";
    case EFBIG:
        return "fileOperation.error.fileTooLarge";
    case ENOENT:
        return "fileOperation.error.notFound";
    case EEXIST:
    case ENOTEMPTY:
        return "fileOperation.error.exists";
    case ENAMETOOLONG:
        return "fileOperation.error.nameTooLong";
    case ELOOP:
        return "fileOperation.error.linkLoop";
    case ENOTDIR:
        return "fileOperation.error.notFolder";
    case EISDIR:
        return "fileOperation.error.isFolder";
    case EBUSY:
    case ETXTBSY:
        return "fileOperation.error.busy";
    case EIO:
        return "fileOperation.error.io";
    default:
        return nullptr;
    }
}

} // namespace

std::string KRDisplayName(const std::filesystem::path& item) {
    std::filesystem::path name = item.filename();
    // For "/a/b/" filename() is empty, so the parent's last part "b" is used. For "/" both are
    // empty, and the whole path "/" is shown.
    if (name.empty()) name = item.parent_path().filename(); // a path ending in "/"
    return name.empty() ? item.string() : name.string();
}

KRError KRFileOperationErrorForCode(int code, const std::filesystem::path& item) {
    const std::string name = KRDisplayName(item);
    const char* key = keyForCode(code);
    std::string description =
        key ? KRLocalizedFormat(key, {name})
            : KRLocalizedFormat("fileOperation.error.other", {name, std::strerror(code)});
    // The errno itself becomes the error code, so EACCES and EPERM stay distinct even though they
    // share a sentence.
    return {KRFileOperationErrorDomain, code, std::move(description)};
}

KRError KRFileOperationRefusal(KRFileOperationErrorCode code, std::string_view key,
                               const std::filesystem::path& item) {
    return {KRFileOperationErrorDomain, code, KRLocalizedFormat(key, {KRDisplayName(item)})};
}

} // namespace kr
