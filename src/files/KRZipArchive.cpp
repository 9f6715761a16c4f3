/*
 * Builds a zip archive from files and folders. collect walks each given item with lstat and
 * produces regular files, each paired with an entry name joined by "/", in sorted order.
 * createArchive writes these one by one through addFile into a hidden file created in the
 * archive's folder, then moves that file to the archive's name without replacing anything.
 * Failures travel as errno values. On any failure the hidden file is unlinked, and the error names
 * either the archive or the file that failed.
 */
#include "files/KRZipArchive.h"

#include "files/KRFileOperationError.h"
#include "files/KRRenameWithoutReplacing.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"

#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Bit 11 of the zip general-purpose flags, passed to minizip as each entry's flag base, marks
// entry names as UTF-8.
constexpr int kUTF8NamesFlag = 1 << 11;

// lstat is used so that a dangling symbolic link still counts as a taken name.
bool itemExists(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Every regular file at or below item, each with its entry name, in name order so that archives of the
// same files are alike.
void collect(const fs::path& item, const std::string& name,
             std::vector<std::pair<fs::path, std::string>>& files) {
    struct stat status {};
    // An item that vanished or cannot be inspected is skipped without a message.
    if (::lstat(item.c_str(), &status) != 0) return;
    if (S_ISREG(status.st_mode)) {
        files.emplace_back(item, name);
    } else if (S_ISDIR(status.st_mode)) {
        std::vector<std::string> names;
        std::error_code code;
        for (const auto& entry : fs::directory_iterator(item, code))
            names.push_back(entry.path().filename().string());
        // Sorting before recursing makes the order independent of the file system: folder "site"
        // holding "b.css" and "a.css" yields "site/a.css" before "site/b.css".
        std::sort(names.begin(), names.end());
        for (const std::string& child : names)
            collect(item / child, name + "/" + child, files);
    } else {
        // Symbolic links, pipes and devices end up here, so a link is never followed into another
        // tree.
        KRLog("zip: %s is no regular file or folder and is left out", item.c_str());
    }
}

// Adds one file; 0 or the errno value of what failed.
int addFile(zipFile archive, const fs::path& path, const std::string& name) {
    // O_NOFOLLOW refuses a link swapped in since collect ran, and O_NONBLOCK keeps open from
    // waiting on a pipe. The fstat below then confirms that what was opened is still a regular
    // file.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return errno;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return EINVAL;
    }
    zip_fileinfo information{}; // no date: the entry records no modification time
    // Sizes at or above the 32-bit field limit need zip64 fields. The size is taken at open time
    // and passed as the last argument.
    const int large = static_cast<uint64_t>(status.st_size) >= 0xFFFFFFFFu;
    int result = zipOpenNewFileInZip4_64(archive, name.c_str(), &information, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                         Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUTF8NamesFlag, large);
    // When the entry could not be opened, code is already nonzero, so the copy loop is skipped and
    // no entry is closed.
    int code = result == ZIP_OK ? 0 : (errno ? errno : EIO);
    char buffer[65536];
    while (!code) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) code = errno;
        // A read of 0 bytes means end of file and ends the copy.
        if (got <= 0) break;
        // errno is cleared so that a stale value is not blamed on minizip; EIO stands in when
        // minizip sets none.
        errno = 0;
        if (zipWriteInFileInZip(archive, buffer, static_cast<unsigned>(got)) != ZIP_OK)
            code = errno ? errno : EIO;
    }
    ::close(descriptor);
    // The entry is closed only if it was opened, and the first error is kept over a later close
    // error.
    if (result == ZIP_OK) {
        errno = 0;
        if (zipCloseFileInZip(archive) != ZIP_OK && !code) code = errno ? errno : EIO;
    }
    return code;
}

} // namespace

// For one item "notes.txt" the name is "notes.txt.zip". If that name is taken, the localized
// numbered name is tried with 2, then 3, and so on.
std::string KRZipArchive::archiveNameForItems(const fs::path& folder, const std::vector<fs::path>& items) {
    std::string name =
        items.size() == 1 ? items.front().filename().string() + ".zip" : KRLocalizedString("zip.zipFileName");
    for (int number = 2; itemExists(folder / name); ++number)
        name = KRLocalizedFormat("zip.zipFileName.numbered", {std::to_string(number)});
    return name;
}

bool KRZipArchive::createArchive(const fs::path& archive, const std::vector<fs::path>& items,
                                 KRError* error) {
    auto fail = [&](int code, const fs::path& item) {
        if (error) *error = KRFileOperationErrorForCode(code, item);
        return false;
    };
    if (itemExists(archive)) return fail(EEXIST, archive);
    const fs::path folder = archive.parent_path();
    std::vector<std::pair<fs::path, std::string>> files;
    // Each item's own file name roots its entry names.
    for (const fs::path& item : items)
        collect(item, item.filename().string(), files);

    // mkostemp replaces the Xs and creates the file in the target folder, so the final rename
    // stays on one file system. The file is closed and then recreated by zipOpen64.
    std::string staging = (folder / "._quillomat-zip-XXXXXX").string();
    const int descriptor = ::mkostemp(staging.data(), O_CLOEXEC);
    if (descriptor < 0) return fail(errno, archive);
    ::close(descriptor);
    errno = 0;
    zipFile writer = zipOpen64(staging.c_str(), APPEND_STATUS_CREATE);
    int code = writer ? 0 : (errno ? errno : EIO);
    fs::path failing = archive;
    for (const auto& [path, name] : files) {
        // The loop stops at the first failure, but the writer below is still closed.
        if (code) break;
        code = addFile(writer, path, name);
        if (code) failing = path;
    }
    if (writer) {
        errno = 0;
        if (zipClose(writer, nullptr) != ZIP_OK && !code) code = errno ? errno : EIO;
    }
    // KRRenameWithoutReplacing gives 0 or an errno value, as its use here shows.
    if (!code) code = KRRenameWithoutReplacing(staging, archive);
    if (!code) return true;
    ::unlink(staging.c_str());
    KRLog("zip error: %s: %d", failing.c_str(), code);
    // Disk-full, file-too-large and name-taken errors concern the archive, while other errors name
    // the file being added.
    return fail(code, code == ENOSPC || code == EFBIG || code == EEXIST ? archive : failing);
}

bool KRZipArchive::isValidArchive(const fs::path& path) {
    struct stat status {};
    // stat follows links, so a link to an archive passes; a folder does not.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // Only opening is tried; the entries are not read or checked.
    unzFile archive = unzOpen64(path.c_str());
    if (!archive) return false;
    unzClose(archive);
    return true;
}

} // namespace kr
