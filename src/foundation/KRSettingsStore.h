#pragma once

#include "foundation/KRError.h"
#include "foundation/KRValue.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The application's key-value settings: one JSON file holding a dictionary, read once when the store is
// made and written whole, atomically, after every change. Getters answer copies (another thread may change
// the value right after) and follow KRValue's typed getters: a value of the wrong type counts as absent.
// All members are thread-safe.
//
// A file that cannot be read or is not a JSON dictionary is logged and the store starts empty; the file
// is left alone until the first successful change, which first keeps it as "<file>.corrupt".
class KRSettingsStore {
public:
    explicit KRSettingsStore(std::filesystem::path file);
    KRSettingsStore(const KRSettingsStore&) = delete;
    KRSettingsStore& operator=(const KRSettingsStore&) = delete;

    // The process-wide store at KRPaths::settingsFile(), made on first use: set the root before that.
    static KRSettingsStore& standard();

    const std::filesystem::path& file() const { return file_; }

    std::optional<KRValue> objectForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<KRValue::Dictionary> dictionaryForKey(std::string_view key) const;
    std::optional<KRValue::Array> arrayForKey(std::string_view key) const;
    std::optional<bool> boolForKey(std::string_view key) const;
    std::optional<int64_t> integerForKey(std::string_view key) const;
    std::optional<double> doubleForKey(std::string_view key) const;

    // All settings at once.
    KRValue::Dictionary dictionaryRepresentation() const;

    // Stores the value under key and writes the file. When writing fails the change stays in effect for
    // this run, the file keeps its previous contents, and false comes back with the error (also logged).
    // A value equal to the one stored is written only while the file lacks an earlier change.
    bool setObject(KRValue value, std::string_view key, KRError* error = nullptr);

    // Removes key and writes the file; removing a missing key writes nothing and succeeds.
    bool removeObject(std::string_view key, KRError* error = nullptr);

private:
    bool persist(KRError* error); // with mutex_ held

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    KRValue::Dictionary values_;
    bool keepUnreadableFile_ = false; // the file at start could not be used and is not yet kept aside
    bool unsaved_ = false;            // the last write failed: the file lacks a change
};

} // namespace kr
