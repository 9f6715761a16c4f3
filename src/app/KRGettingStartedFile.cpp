/*
 * Copies the welcome document from the resource folder into the documents folder once, leaving
 * anything already at the target alone. It logs each failure and returns the path only when the
 * copy was made now.
 */
#include "app/KRGettingStartedFile.h"

#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"

namespace kr {

std::optional<std::filesystem::path> KRGettingStartedFile::install() {
    const std::filesystem::path target = KRPaths::documentsFolder() / kFileName;
    std::error_code error;
    // symlink_status does not follow links, so even a dangling link at the target counts as
    // present. Any error other than not-found also gives a type other than not_found, so it stops
    // the copy too.
    if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found)
        return std::nullopt;
    KRError folderError;
    if (!KRPaths::ensureFolder(KRPaths::documentsFolder(), &folderError)) {
        KRLog("cannot install %s: %s", kFileName, folderError.description.c_str());
        return std::nullopt;
    }
    // With default options copy_file fails rather than overwrite a target that appeared in the
    // meantime.
    if (!std::filesystem::copy_file(KRPaths::resourceFolder() / kFileName, target, error)) {
        KRLog("cannot install %s: %s", kFileName, error.message().c_str());
        return std::nullopt;
    }
    return target;
}

} // namespace kr
