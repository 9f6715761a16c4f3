/*
 * Unpacks a zip archive into a new folder beside it, named after the archive. The archive is
 * checked before anything is written: every central-directory entry is looked at for unsafe names,
 * links leading outside, encryption, the entry count, and a total declared size above the limit or
 * the free disk room. Then a Writer creates each entry below a descriptor for the new folder,
 * opening folders without following links. The byte counts actually read are checked again against
 * the same limits while copying. Any stop after the folder was made removes it and turns the Stop
 * into a KRError.
 */
#include "files/KRUnzipArchive.h"

#include "files/FileInformation.h"
#include "files/KRFileOperationError.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"

#include <unzip.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Compared with the high byte of an entry's "version made by"; only entries made on this host
// carry Unix mode bits in the top 16 bits of their external attributes.
constexpr unsigned kUnixHost = 3;
// A link entry's target is read whole into memory, so a target longer than this many bytes is
// refused as damage.
constexpr uint64_t kMaximumLinkSize = 4096;

// Why unpacking stopped: a refusal of the archive (a strings-table key and the entry or size it names),
// or an errno value on an item.
struct Stop {
    // Non-empty for a refusal of the archive: the strings-table key, with shown as its single
    // argument; errorFor then ignores code and item.
    std::string key;
    std::string shown;
    int code = 0;
    fs::path item;
};

KRError errorFor(const Stop& stop) {
    if (!stop.key.empty())
        return {KRFileOperationErrorDomain, 20000, KRLocalizedFormat(stop.key, {stop.shown})};
    return KRFileOperationErrorForCode(stop.code, stop.item);
}

// An entry as the central directory describes it.
struct Entry {
    // Filled by componentsOf, so the entry can be rebuilt below the destination one folder at a
    // time, each opened relative to the one before.
    std::vector<std::string> components; // the path below the destination, never empty, no "." or ".."
    bool folder = false;
    bool link = false;
    uint64_t size = 0;
    // Recorded during the survey so the writer can return to this entry without scanning the
    // directory again.
    unz64_file_pos position{};
};

// The name's components; none when the name is absolute or climbs out. Backslashes count as separators
// too, as archives made on Windows use them.
std::optional<std::vector<std::string>> componentsOf(const std::string& name) {
    // Absolute names, with either separator, and drive-letter names are refused before splitting.
    if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
    if (name.size() >= 2 && name[1] == ':') return std::nullopt; // "C:..."
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound uses <= so the last part is still read; a trailing separator gives an empty part,
    // which is dropped. For example "a/./b/" gives ["a", "b"], and "a/../b" is refused outright,
    // even though it would stay inside.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    // Names such as "./" or "//" have no component left and are refused, which keeps components
    // never empty.
    if (parts.empty()) return std::nullopt;
    return parts;
}

// Whether a link at components (its folder being all but the last) pointing at target stays inside.
bool linkStaysInside(const std::vector<std::string>& components, const std::string& target) {
    if (target.empty() || target.front() == '/') return false;
    // Depth counts folders below the destination; the link itself lives in the folder above its
    // last component. For example, a link "a/b/l" starts at depth 2; "../../x" goes 1, 0, then 1
    // and stays inside, while "../../../x" would need to go below 0 and is refused.
    size_t depth = components.size() - 1;
    size_t start = 0;
    while (start <= target.size()) {
        size_t end = target.find('/', start);
        if (end == std::string::npos) end = target.size();
        const std::string part = target.substr(start, end - start);
        if (part == "..") {
            if (depth == 0) return false;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    // Caps at UINT64_MAX instead of wrapping, so many huge declared sizes cannot add up to a small
    // total that passes the limits.
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Reads the current entry's bytes into out, at most limit of them; false when reading fails or more come.
bool readSmallEntry(unzFile archive, uint64_t limit, std::string& out) {
    if (unzOpenCurrentFile(archive) != UNZ_OK) return false;
    char buffer[1024];
    int got;
    bool ok = true;
    while ((got = unzReadCurrentFile(archive, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<size_t>(got));
        // Stops as soon as more than limit bytes have arrived, so a link entry cannot make this
        // read grow without bound.
        if (out.size() > limit) {
            ok = false;
            break;
        }
    }
    if (got < 0) ok = false;
    if (unzCloseCurrentFile(archive) != UNZ_OK) ok = false;
    return ok;
}

// Looks at every entry before anything is written.
std::optional<Stop> survey(unzFile archive, const KRUnzipArchive::Options& options, uint64_t room,
                           std::vector<Entry>& entries) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) return Stop{"zip.error.damaged", "", 0, {}};
    // The count is taken from the archive's global information, before any entry is read.
    if (global.number_entry > options.maximumEntryCount)
        return Stop{"zip.error.tooManyEntries", std::to_string(global.number_entry), 0, {}};
    uint64_t total = 0;
    for (int result = unzGoToFirstFile(archive); result != UNZ_END_OF_LIST_OF_FILE;
         result = unzGoToNextFile(archive)) {
        if (result != UNZ_OK) return Stop{"zip.error.damaged", "", 0, {}};
        unz_file_info64 information{};
        char name[4096];
        if (unzGetCurrentFileInfo64(archive, &information, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            information.size_filename >= sizeof name) {
            return Stop{"zip.error.damaged", "", 0, {}};
        }
        const std::string text(name, information.size_filename);
        // The name is shown through c_str(), so only its part before the first NUL appears in the
        // message.
        if (text.find('\0') != std::string::npos) return Stop{"zip.error.unsafeEntry", text.c_str(), 0, {}};
        std::optional<std::vector<std::string>> components = componentsOf(text);
        if (!components) return Stop{"zip.error.unsafeEntry", text, 0, {}};
        // Bit 0 of the general-purpose flag marks an encrypted entry.
        if (information.flag & 1) return Stop{"zip.error.encrypted", text, 0, {}};
        Entry entry;
        entry.components = std::move(*components);
        entry.folder = text.back() == '/' || text.back() == '\\';
        const unsigned mode = static_cast<unsigned>(information.external_fa >> 16);
        // Links are only recognised from Unix-made entries; an entry from another host is always
        // written as a plain file or folder.
        entry.link = (information.version >> 8) == kUnixHost && S_ISLNK(mode);
        entry.size = information.uncompressed_size;
        if (entry.link) {
            std::string target;
            // The target is read now, so a link pointing outside refuses the whole archive before
            // anything is written.
            if (!readSmallEntry(archive, kMaximumLinkSize, target))
                return Stop{"zip.error.damaged", "", 0, {}};
            if (!linkStaysInside(entry.components, target))
                return Stop{"zip.error.unsafeEntry", text + " → " + target, 0, {}};
        }
        total = saturatingAdd(total, entry.size);
        // The running declared total is compared with both the option's limit and the disk room
        // measured before the survey.
        if (total > options.maximumTotalSize || total > room)
            return Stop{"zip.error.tooLarge", FileInformation::fileSizeStringForSize(total), 0, {}};
        unzGetFilePos64(archive, &entry.position);
        entries.push_back(std::move(entry));
    }
    return std::nullopt;
}

// Owns one file descriptor, -1 for none; it closes it when destroyed, reset or assigned over, and
// release hands it back without closing.
class Descriptor {
public:
    explicit Descriptor(int value = -1) : value_(value) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : value_(std::exchange(other.value_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset();
        value_ = std::exchange(other.value_, -1);
        return *this;
    }
    int get() const { return value_; }
    int release() { return std::exchange(value_, -1); }
    void reset() {
        if (value_ >= 0) ::close(value_);
        value_ = -1;
    }

private:
    int value_;
};

// Writes the entries below the destination folder, entering folders without following links.
class Writer {
public:
    Writer(unzFile archive, int root, const fs::path& destination, const KRUnzipArchive::Options& options,
           uint64_t room)
        : archive_(archive), root_(root), destination_(destination), options_(options), room_(room) {}

    // Folders are made when missing and entered by descriptor with O_NOFOLLOW, so a link unpacked
    // earlier cannot redirect later entries out of the destination.
    std::optional<Stop> write(const Entry& entry) {
        const fs::path shown = destination_ / joined(entry.components);
        const size_t folderDepth = entry.folder ? entry.components.size() : entry.components.size() - 1;
        Descriptor folder;
        int at = root_;
        for (size_t i = 0; i < folderDepth; ++i) {
            const char* part = entry.components[i].c_str();
            // An existing folder is fine here, since several entries share their parents; openat
            // then fails if that name is not a folder.
            if (::mkdirat(at, part, 0755) != 0 && errno != EEXIST) return Stop{"", "", errno, shown};
            Descriptor next(::openat(at, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.get() < 0) return Stop{"", "", errno, shown};
            folder = std::move(next);
            at = folder.get();
        }
        // A folder entry needs nothing past making its own folder, which the loop above did as its
        // last step.
        if (entry.folder) return std::nullopt;
        const char* name = entry.components.back().c_str();
        if (unzGoToFilePos64(archive_, &entry.position) != UNZ_OK)
            return Stop{"zip.error.damaged", "", 0, {}};
        if (entry.link) {
            std::string target;
            if (!readSmallEntry(archive_, kMaximumLinkSize, target))
                return Stop{"zip.error.damaged", "", 0, {}};
            if (::symlinkat(target.c_str(), at, name) != 0) return skippedOrStop(errno, shown);
            return std::nullopt;
        }
        // O_EXCL makes a name met a second time fail with EEXIST, which skippedOrStop turns into
        // keeping the first one.
        Descriptor out(::openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.get() < 0) return skippedOrStop(errno, shown);
        if (unzOpenCurrentFile(archive_) != UNZ_OK) return Stop{"zip.error.damaged", "", 0, {}};
        std::optional<Stop> stop = copyCurrentEntry(out.get(), entry, shown);
        // The archive entry is closed even after a stop; its CRC result only counts when copying
        // itself went well.
        const int closed = unzCloseCurrentFile(archive_);
        if (!stop && closed == UNZ_CRCERROR) stop = Stop{"zip.error.damaged", "", 0, {}};
        // release hands the descriptor to this close, so a close failure can be reported and out
        // does not close it again.
        if (!stop && ::close(out.release()) != 0) stop = Stop{"", "", errno, shown};
        return stop;
    }

private:
    static std::string joined(const std::vector<std::string>& components) {
        std::string result;
        for (const std::string& part : components)
            result += (result.empty() ? "" : "/") + part;
        return result;
    }

    // An entry whose name came before in the archive is not written over; anything else stops.
    static std::optional<Stop> skippedOrStop(int code, const fs::path& shown) {
        if (code == EEXIST) {
            KRLog("unzip: %s is in the archive twice; the first is kept", shown.c_str());
            return std::nullopt;
        }
        return Stop{"", "", code, shown};
    }

    std::optional<Stop> copyCurrentEntry(int out, const Entry& entry, const fs::path& shown) {
        char buffer[65536];
        uint64_t entryBytes = 0;
        for (;;) {
            const int got = unzReadCurrentFile(archive_, buffer, sizeof buffer);
            if (got < 0) return Stop{"zip.error.damaged", "", 0, {}};
            if (got == 0) return std::nullopt;
            entryBytes += static_cast<uint64_t>(got);
            written_ += static_cast<uint64_t>(got);
            // The sizes the archive declared were checked; these are the bytes that really come.
            if (entryBytes > entry.size || written_ > options_.maximumTotalSize || written_ > room_)
                return Stop{"zip.error.tooLarge", FileInformation::fileSizeStringForSize(written_), 0, {}};
            const char* data = buffer;
            size_t left = static_cast<size_t>(got);
            // A short write is continued from where it ended, and a write interrupted by a signal
            // is tried again.
            while (left > 0) {
                const ssize_t done = ::write(out, data, left);
                if (done < 0 && errno == EINTR) continue;
                if (done < 0) return Stop{"", "", errno, shown};
                data += done;
                left -= static_cast<size_t>(done);
            }
        }
    }

    unzFile archive_;
    int root_;
    fs::path destination_;
    const KRUnzipArchive::Options& options_;
    uint64_t room_;
    uint64_t written_ = 0;
};

// The room on the disk that holds folder, less the reserve.
uint64_t roomOnDisk(const fs::path& folder, uint64_t reserve) {
    struct statvfs status {};
    // Statvfs failing leaves room unlimited; the archive is then held only to maximumTotalSize.
    if (::statvfs(folder.c_str(), &status) != 0) return UINT64_MAX; // unknown: the size limit still holds
    // f_bavail is the space available to unprivileged processes, counted in blocks of f_frsize
    // bytes.
    const uint64_t free = static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
    return free > reserve ? free - reserve : 0;
}

} // namespace

fs::path KRUnzipArchive::destinationForArchive(const fs::path& archive) {
    fs::path base = archive;
    base.replace_extension();
    fs::path candidate = base;
    struct stat status {};
    // Only the last extension is removed: "notes.zip" gives "notes", then "notes 2", "notes 3"
    // while each name exists. lstat counts a link as taken even when it leads nowhere.
    for (int number = 2; ::lstat(candidate.c_str(), &status) == 0; ++number)
        candidate = base.string() + " " + std::to_string(number);
    return candidate;
}

std::optional<fs::path> KRUnzipArchive::unzipArchive(const fs::path& archivePath, KRError* error,
                                                     const Options& options) {
    auto fail = [&](const Stop& stop) -> std::optional<fs::path> {
        const KRError failure = errorFor(stop);
        KRLog("unzip error: %s", failure.description.c_str());
        if (error) *error = failure;
        return std::nullopt;
    };
    struct stat status {};
    if (::stat(archivePath.c_str(), &status) != 0) return fail(Stop{"", "", errno, archivePath});
    if (!S_ISREG(status.st_mode))
        return fail(Stop{"zip.error.notAnArchive", KRDisplayName(archivePath), 0, {}});
    unzFile archive = unzOpen64(archivePath.c_str());
    if (!archive) return fail(Stop{"zip.error.notAnArchive", KRDisplayName(archivePath), 0, {}});
    // Closes the archive on every return below, whether it fails or succeeds.
    struct Closer {
        unzFile archive;
        ~Closer() { unzClose(archive); }
    } closer{archive};

    const fs::path destination = destinationForArchive(archivePath);
    const uint64_t room = roomOnDisk(destination.parent_path(), options.reservedFreeSpace);
    std::vector<Entry> entries;
    // The survey runs before the folder is made, so a refused archive leaves nothing behind on
    // disk.
    if (std::optional<Stop> stop = survey(archive, options, room, entries)) return fail(*stop);

    // mkdir without EEXIST tolerance: if a folder of that name appeared since
    // destinationForArchive chose it, this call stops before writing anything.
    if (::mkdir(destination.c_str(), 0755) != 0) return fail(Stop{"", "", errno, destination});
    std::optional<Stop> stop;
    {
        Descriptor root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // With no root, stop is already set, so the loop below writes no entry.
        if (root.get() < 0) stop = Stop{"", "", errno, destination};
        Writer writer(archive, root.get(), destination, options, room);
        for (size_t index = 0; !stop && index < entries.size(); ++index) {
            stop = writer.write(entries[index]);
            // Progress is the fraction of entries handled; it is reported after the entry that
            // stopped too.
            if (options.progress) options.progress(static_cast<double>(index + 1) / entries.size());
        }
    }
    if (!stop) return destination;
    // Only what this call made: the folder was new, and nothing in it was followed out of it.
    std::error_code ignored;
    fs::remove_all(destination, ignored);
    return fail(*stop);
}

} // namespace kr
