#pragma once

#include "foundation/KRValue.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace kr {

// The preference items collected from the grammar bundles (symbol-list settings and the like).
class KRSyntaxPreferences {
public:
    // Reads one preference file and keeps its dictionary; an unreadable file is logged and skipped.
    void loadSyntaxPreference(const std::filesystem::path& path);

    std::vector<KRValue::Dictionary> items() const;

private:
    mutable std::mutex mutex_;
    std::vector<KRValue::Dictionary> items_;
};

} // namespace kr
