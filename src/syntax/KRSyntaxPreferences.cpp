#include "syntax/KRSyntaxPreferences.h"

#include "foundation/KRLog.h"
#include "foundation/KRPropertyListReader.h"

namespace kr {

void KRSyntaxPreferences::loadSyntaxPreference(const std::filesystem::path& path) {
    KRError error;
    std::optional<KRValue> value = KRPropertyListReader::readFile(path, &error);
    if (!value) {
        KRLog("error reading preference %s: %s", path.c_str(), error.description.c_str());
        return;
    }
    KRValue::Dictionary* dictionary = value->asMutableDictionary();
    if (!dictionary) {
        KRLog("error reading preference %s: not a dictionary", path.c_str());
        return;
    }
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(*dictionary));
}

std::vector<KRValue::Dictionary> KRSyntaxPreferences::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

} // namespace kr
