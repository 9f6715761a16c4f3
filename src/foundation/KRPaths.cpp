/*
 * Resolves the run's root folder and resource folder. Each comes from a process-wide override set
 * under a mutex, else an environment variable, else a fallback. For the root, the fallback is
 * $XDG_DATA_HOME or the home folder; for resources, it is a folder looked up once on first use.
 * The named subfolders are fixed paths joined under root(), so each call resolves again and
 * follows a later setRoot. Relative overrides and environment values are made absolute against the
 * current folder at the moment they are read. ensureFolder is the only function here that creates
 * anything on disk.
 */
#include "foundation/KRPaths.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kr {

namespace {

// One mutex guards both override paths; an empty path means no override is set.
struct Overrides {
    std::mutex mutex;
    std::filesystem::path root;
    std::filesystem::path resourceFolder;
};

// A function-local static, so it is built on first use with thread-safe initialisation.
Overrides& overrides() {
    static Overrides instance;
    return instance;
}

// An unset and an empty variable mean the same.
std::filesystem::path environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

// If absolute fails, the path is returned unchanged rather than empty.
std::filesystem::path madeAbsolute(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::path result = std::filesystem::absolute(path, ignored);
    return result.empty() ? path : result;
}

std::filesystem::path homeFolder() {
    std::filesystem::path home = environmentPath("HOME");
    if (!home.empty()) return home;
    // No HOME (a service, a stripped environment): the password database still knows.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system has no fixed limit; a 16384-byte buffer is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // Falls back to the current folder when the lookup fails or the entry has no home folder.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return std::filesystem::current_path();
}

// The folders a build knows of, looked up once: the installed one relative to the running program, so an
// installed tree can be moved as a whole, then the build tree's.
std::filesystem::path builtInResourceFolder() {
    // The lambda runs once, on the first call, so a folder that appears later is not noticed. Each
    // check reuses code, overwriting the previous error.
    static const std::filesystem::path folder = [] {
        std::error_code code;
#ifdef QUILLOMAT_INSTALLED_RESOURCES
        // The installed folder is located from the program's real path: the parent of its folder,
        // joined with the configured relative path.
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
        if (!code) {
            std::filesystem::path installed =
                program.parent_path().parent_path() / QUILLOMAT_INSTALLED_RESOURCES;
            if (std::filesystem::is_directory(installed, code)) return installed;
        }
#endif
#ifdef QUILLOMAT_BUILD_RESOURCES
        std::filesystem::path built = QUILLOMAT_BUILD_RESOURCES;
        if (std::filesystem::is_directory(built, code)) return built;
#endif
        return std::filesystem::path();
    }();
    return folder;
}

} // namespace

void KRPaths::setRoot(const std::filesystem::path& root) {
    std::lock_guard lock(overrides().mutex);
    // An empty path clears the override.
    overrides().root = root.empty() ? root : madeAbsolute(root);
}

std::filesystem::path KRPaths::root() {
    {
        std::lock_guard lock(overrides().mutex);
        // The lock is held only while the override is read, and is released before the environment
        // and home lookups.
        if (!overrides().root.empty()) return overrides().root;
    }
    std::filesystem::path fromEnvironment = environmentPath("QUILLOMAT_ROOT");
    if (!fromEnvironment.empty()) return madeAbsolute(fromEnvironment);
    // The XDG base-directory rules say to ignore a relative XDG_DATA_HOME.
    std::filesystem::path dataHome = environmentPath("XDG_DATA_HOME");
    // A missing or relative XDG_DATA_HOME falls through to ~/.local/share.
    if (dataHome.is_absolute()) return dataHome / "Quillomat";
    return homeFolder() / ".local" / "share" / "Quillomat";
}

std::filesystem::path KRPaths::documentsFolder() {
    return root() / "Documents";
}

std::filesystem::path KRPaths::applicationSupportFolder() {
    return root() / "Application Support";
}

std::filesystem::path KRPaths::settingsFile() {
    return root() / "Preferences" / "settings.json";
}

std::filesystem::path KRPaths::userDefinitionsFolder() {
    return documentsFolder() / "#Quillomat";
}

void KRPaths::setResourceFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(overrides().mutex);
    overrides().resourceFolder = folder.empty() ? folder : madeAbsolute(folder);
}

std::filesystem::path KRPaths::resourceFolder() {
    {
        std::lock_guard lock(overrides().mutex);
        if (!overrides().resourceFolder.empty()) return overrides().resourceFolder;
    }
    std::filesystem::path fromEnvironment = environmentPath("QUILLOMAT_RESOURCES");
    if (!fromEnvironment.empty()) return madeAbsolute(fromEnvironment);
    return builtInResourceFolder();
}

bool KRPaths::ensureFolder(const std::filesystem::path& folder, KRError* error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    // create_directories reports no error for an existing non-folder on every library version, so the
    // outcome is checked by looking.
    if (!code && std::filesystem::is_directory(folder, code)) return true;
    // No error at this point means the path exists but is not a folder.
    if (!code) code = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        *error = {KRPOSIXErrorDomain, code.value(),
                  "cannot create folder " + folder.string() + ": " + code.message()};
    }
    return false;
}

} // namespace kr
