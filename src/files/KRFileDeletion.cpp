/*
 * Deletes files, links and folder trees only after a walk shows that every part can be removed, so
 * a refusal comes before anything goes. KRCanDeleteItem looks at the item without following links
 * and needs write and search on its parent. For a folder it also calls checkFolder, which recurses
 * through real subfolders and needs read, write and search on each. KRDeleteItem runs that check
 * and then remove_all.
 */
#include "files/KRFileDeletion.h"

#include "files/KRFileOperationError.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

namespace fs = std::filesystem;

namespace {

// 0 when every folder at and below folder can be listed and emptied, else the errno value; item names the
// folder that cannot.
int checkFolder(const fs::path& folder, fs::path& item) {
    // Read is needed to list the folder, and write and search to remove its entries. A folder
    // lacking any of these stops the whole check.
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
        item = folder;
        return errno;
    }
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        // Links to folders are not entered, since remove_all removes the link itself.
        if (it->is_directory(code) && !it->is_symlink(code)) {
            if (const int failure = checkFolder(it->path(), item)) return failure;
        }
    }
    // A listing error is blamed on the folder being listed.
    if (code) item = folder;
    return code.value();
}

} // namespace

bool KRCanDeleteItem(const fs::path& item, KRError* error) {
    struct stat status {};
    if (::lstat(item.c_str(), &status) != 0) {
        if (error) *error = KRFileOperationErrorForCode(errno, item);
        return false;
    }
    fs::path parent = item.parent_path();
    // A bare name such as "a.txt" has an empty parent, which stands for the current folder.
    if (parent.empty()) parent = ".";
    fs::path failing = item;
    // Removing an entry needs write and search on the folder that holds it. The item's own mode is
    // not checked here.
    int code = ::access(parent.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
    if (!code && S_ISDIR(status.st_mode)) code = checkFolder(item, failing);
    if (!code) return true;
    if (error) *error = KRFileOperationErrorForCode(code, failing);
    return false;
}

bool KRDeleteItem(const fs::path& item, KRError* error) {
    if (!KRCanDeleteItem(item, error)) return false;
    std::error_code code;
    fs::remove_all(item, code);
    if (!code) return true;
    if (error) *error = KRFileOperationErrorForCode(code.value(), item);
    return false;
}

} // namespace kr
