/*
 * Keeps the settings dictionary in memory behind one mutex. The constructor loads it once through
 * KRPropertyListReader, and persist writes it back as JSON after each change. Getters copy values
 * out under the lock, while setObject and removeObject change values_ and call persist still
 * holding it. keepUnreadableFile_ makes the next write first keep the unusable file aside.
 * unsaved_ makes setObject write even an unchanged value after a failed write.
 */
#include "foundation/KRSettingsStore.h"

#include "foundation/KRAtomicFile.h"
#include "foundation/KRJSON.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "foundation/KRPropertyListReader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kr {

namespace {

// A second name for the unusable file, made without reading it (it may be unreadable); a copy where the
// file system has no hard links.
bool keepAside(const std::filesystem::path& file, KRError* error) {
    // Any older .corrupt file is removed first, since link fails when its target exists; an error
    // from the removal is ignored.
    std::filesystem::path kept = file;
    kept += ".corrupt";
    std::error_code code;
    std::filesystem::remove(kept, code);
    if (::link(file.c_str(), kept.c_str()) == 0) return true;
    if (errno == ENOENT) return true; // gone meanwhile: nothing left to keep
    // link failed for some other reason, such as a file system without hard links, so the file is
    // copied instead, replacing any file at that name.
    std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing, code);
    if (!code) return true;
    if (error) {
        *error = {KRPOSIXErrorDomain, code.value(),
                  "cannot keep the unreadable settings file as " + kept.string() + ": " + code.message()};
    }
    return false;
}

} // namespace

KRSettingsStore::KRSettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code code;
    std::filesystem::file_status status = std::filesystem::status(file_, code);
    // A missing file means the store starts empty with nothing to keep aside. Any other status
    // error falls through to readFile, which reports it.
    if (status.type() == std::filesystem::file_type::not_found) return;

    KRError error;
    std::optional<KRValue> contents = KRPropertyListReader::readFile(file_, &error);
    if (contents && contents->isDictionary()) {
        values_ = std::move(*contents->asMutableDictionary());
        return;
    }
    // A file that parsed but is not a dictionary gets a description of its own, since readFile
    // reported no failure.
    if (contents) error.description = file_.string() + ": not a dictionary";
    KRLog("settings file %s cannot be used, starting with empty settings: %s", file_.c_str(),
          error.description.c_str());
    // Only the flag is set here; the file stays untouched until a change must be written.
    keepUnreadableFile_ = true;
}

KRSettingsStore& KRSettingsStore::standard() {
    // A function-local static is built once, on first call, even when threads reach it together.
    static KRSettingsStore store(KRPaths::settingsFile());
    return store;
}

std::optional<KRValue> KRSettingsStore::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> KRSettingsStore::stringForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end() || !found->second.asString()) return std::nullopt;
    return *found->second.asString();
}

std::optional<KRValue::Dictionary> KRSettingsStore::dictionaryForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end() || !found->second.asDictionary()) return std::nullopt;
    return *found->second.asDictionary();
}

std::optional<KRValue::Array> KRSettingsStore::arrayForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end() || !found->second.asArray()) return std::nullopt;
    return *found->second.asArray();
}

std::optional<bool> KRSettingsStore::boolForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    return found == values_.end() ? std::nullopt : found->second.asBool();
}

std::optional<int64_t> KRSettingsStore::integerForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    return found == values_.end() ? std::nullopt : found->second.asInteger();
}

std::optional<double> KRSettingsStore::doubleForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    return found == values_.end() ? std::nullopt : found->second.asDouble();
}

KRValue::Dictionary KRSettingsStore::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

bool KRSettingsStore::setObject(KRValue value, std::string_view key, KRError* error) {
    std::lock_guard lock(mutex_);
    // A value the file already holds is not written again (starting sets several): no flush for nothing.
    if (!unsaved_ && !keepUnreadableFile_) {
        auto found = values_.find(key);
        if (found != values_.end() && found->second == value) return true;
    }
    values_.insert_or_assign(std::string(key), std::move(value));
    return persist(error);
}

bool KRSettingsStore::removeObject(std::string_view key, KRError* error) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return true;
    values_.erase(found);
    return persist(error);
}

bool KRSettingsStore::persist(KRError* error) {
    KRError failure;
    // The file is written while the lock is held, so that files land in the order of the changes and the
    // last one written holds every change.
    bool written = KRPaths::ensureFolder(file_.parent_path(), &failure) &&
                   (!keepUnreadableFile_ || keepAside(file_, &failure)) &&
                   KRWriteFileAtomically(file_, KRJSON::write(KRValue(values_)), &failure);
    unsaved_ = !written;
    if (!written) {
        KRLog("settings not saved: %s", failure.description.c_str());
        if (error) *error = std::move(failure);
        return false;
    }
    // Cleared only after a successful write, so a failed attempt tries to keep the old file aside
    // again on the next change.
    keepUnreadableFile_ = false;
    return true;
}

} // namespace kr
