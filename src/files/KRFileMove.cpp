#include "files/KRFileMove.h"

#include "files/KRFileCopy.h"
#include "files/KRFileDeletion.h"
#include "files/KRFileNameRule.h"
#include "files/KRFileOperationError.h"
#include "files/KRRenameWithoutReplacing.h"
#include "foundation/KRLog.h"

#include <cerrno>
#include <sys/stat.h>

namespace kr {

namespace fs = std::filesystem;

namespace {

bool fail(KRError* error, KRError failure) {
    if (error) *error = std::move(failure);
    return false;
}

// The checks every move makes first: the source is there, the target free, and not inside the source.
bool checkMove(const fs::path& source, const fs::path& target, KRError* error) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return fail(error, KRFileOperationErrorForCode(errno, source));
    if (::lstat(target.c_str(), &status) == 0)
        return fail(error, KRFileOperationErrorForCode(EEXIST, target));
    if (KRPathIsInside(target, source)) {
        return fail(error, KRFileOperationRefusal(KRFileOperationIntoItself, "fileOperation.error.intoItself",
                                                  source));
    }
    return true;
}

} // namespace

bool KRMoveItem(const fs::path& source, const fs::path& target, KRError* error) {
    if (!checkMove(source, target, error)) return false;
    const int code = KRRenameWithoutReplacing(source, target);
    if (code == 0) return true;
    if (code == EXDEV) return KRMoveItemByCopying(source, target, error);
    return fail(error, KRFileOperationErrorForCode(code, code == EEXIST ? target : source));
}

bool KRMoveItemByCopying(const fs::path& source, const fs::path& target, KRError* error) {
    if (!checkMove(source, target, error)) return false;
    // Refused before copying: a copy whose original then stays would leave the item twice.
    if (!KRCanDeleteItem(source, error)) return false;
    if (!KRCopyItem(source, target, error, {.flushToDisk = true})) return false;
    std::error_code ignored;
    if (!KRItemsAreEqual(source, target)) {
        fs::remove_all(target, ignored);
        return fail(error, KRFileOperationRefusal(KRFileOperationCopyMismatch,
                                                  "fileOperation.error.copyMismatch", source));
    }
    if (!KRDeleteItem(source, error)) {
        // Only after the check above, so rare: part of the original may be gone already, and the complete
        // copy at the target is then the only whole one. It stays.
        KRLog("moved %s to %s, but the original could not be deleted", source.c_str(), target.c_str());
        return false;
    }
    return true;
}

bool KRRenameItem(const fs::path& item, std::string_view newName, KRError* error) {
    if (!KRCheckFileName(newName, error)) return false;
    if (item.filename() == newName) return true;
    return KRMoveItem(item, item.parent_path() / newName, error);
}

} // namespace kr
