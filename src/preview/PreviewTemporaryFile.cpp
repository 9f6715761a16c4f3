/*
 * Writes the Markdown conversion of a source next to it under a name claimed with O_EXCL. Right
 * after writing, it records the page's device, inode, size and modification time. remove() unlinks
 * the page only when lstat still reports exactly that identity, so a file or link put under the
 * same name later is left alone. generate() calls remove() first, so one object holds at most one
 * page at a time.
 */
#include "preview/PreviewTemporaryFile.h"

#include "foundation/KRLog.h"
#include "preview/PreviewUtility.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

namespace fs = std::filesystem;

namespace {

// The names tried per generate(): the plain "<source>$$preview.html", then numbers 2 through 100.
constexpr int maximumAttempts = 100;

} // namespace

// What a page looked like when it was written, to tell it from anything put in its place since.
struct PreviewTemporaryFile::Identity {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    bool operator==(const Identity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

namespace {

using Identity = PreviewTemporaryFile::Identity;

std::optional<Identity> identityOf(const fs::path& path) {
    struct stat status {};
    // lstat is used, not stat: a symbolic link at the page's name is never a regular file here, so
    // it never matches the recorded identity.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return Identity{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

fs::path candidateName(const fs::path& source, int attempt) {
    std::string name = source.filename().string();
    // Attempt 1 gets no number. For "a.md" the names run "a.md$$preview.html",
    // "a.md$$2$$preview.html", "a.md$$3$$preview.html".
    if (attempt > 1) name += "$$" + std::to_string(attempt);
    name += PreviewTemporaryFile::suffix;
    return source.parent_path() / name;
}

} // namespace

PreviewTemporaryFile::PreviewTemporaryFile() : written_(std::make_unique<Identity>()) {}

PreviewTemporaryFile::~PreviewTemporaryFile() {
    remove();
}

void PreviewTemporaryFile::remove() {
    if (!path_) return;
    const std::optional<Identity> current = identityOf(*path_);
    // ENOENT is not logged, because the page already being gone is the wanted outcome.
    if (current && *current == *written_) {
        if (::unlink(path_->c_str()) != 0 && errno != ENOENT)
            KRLog("cannot remove preview page %s: %s", path_->c_str(), std::strerror(errno));
    } else if (std::error_code ignored; current || fs::is_symlink(*path_, ignored)) {
        KRLog("preview page %s was replaced by someone else; it is left in place", path_->c_str());
    }
    path_.reset();
}

std::optional<fs::path> PreviewTemporaryFile::generate(const fs::path& markdownSource) {
    remove();
    // The source is opened once, before the loop. Taken names skip ahead before anything is read,
    // and the loop ends at the first attempt that reaches the conversion.
    std::FILE* input = std::fopen(markdownSource.c_str(), "rb");
    if (!input) {
        KRLog("cannot read %s for the preview: %s", markdownSource.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::optional<fs::path> written;
    for (int attempt = 1; attempt <= maximumAttempts && !written; ++attempt) {
        const fs::path candidate = candidateName(markdownSource, attempt);
        // Created new, never through a link: the name is free or we try the next one.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A taken name moves on to the next number; any other open error ends all attempts.
            if (errno == EEXIST) continue;
            KRLog("cannot write the preview page %s: %s", candidate.c_str(), std::strerror(errno));
            break;
        }
        std::FILE* output = ::fdopen(fd, "wb");
        if (!output) {
            ::close(fd);
            ::unlink(candidate.c_str());
            break;
        }
        const bool converted = PreviewUtility::generateMarkdownPreview(input, output, false);
        const bool closed = std::fclose(output) == 0;
        // The identity is taken after fclose, so the size and modification time are final.
        const std::optional<Identity> identity = identityOf(candidate);
        if (!converted || !closed || !identity) {
            KRLog("could not convert %s for the preview", markdownSource.c_str());
            ::unlink(candidate.c_str());
            break;
        }
        written = candidate;
        *written_ = *identity;
    }
    std::fclose(input);
    if (!written) KRLog("no preview page for %s", markdownSource.c_str());
    path_ = written;
    return written;
}

std::string PreviewTemporaryFile::sourceNameForPreviewName(std::string_view name) {
    if (!name.ends_with(suffix)) return std::string(name);
    std::string_view source = name.substr(0, name.size() - suffix.size());
    // "$$<digits>" in front of the suffix is the number of a free name.
    const size_t mark = source.rfind("$$");
    // Only a run of digits after "$$" is stripped: "a$$x$$preview.html" keeps "a$$x", and
    // "a$$$$preview.html" keeps "a$$".
    if (mark != std::string_view::npos && mark + 2 < source.size() &&
        source.find_first_not_of("0123456789", mark + 2) == std::string_view::npos)
        source = source.substr(0, mark);
    return std::string(source);
}

} // namespace kr
