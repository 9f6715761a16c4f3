/*
 * Gathers file templates from two folders into categories. The user's definitions are read before
 * the resources, and one shared set of uuids makes the first file with a given uuid win. Each file
 * is checked whole before any of its templates is added. Its templates then join the category with
 * exactly the same name, which is appended if new. Finally templates and categories are sorted by
 * case-folded name.
 */
#include "aids/KRCodeEditorTemplates.h"

#include "aids/KRDefinitionFiles.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "foundation/KRUTF8.h"
#include "foundation/KRValue.h"
#include "syntax/KRCaseMapping.h"

#include <algorithm>
#include <optional>

namespace kr {

namespace fs = std::filesystem;

namespace {

// The sort key is the name folded for case-insensitive comparison; it is recomputed on every
// comparison.
std::u16string foldedName(const std::string& name) {
    return KRFoldCaseString(KRUTF8ToUTF16(name));
}

template <typename T>
void sortByName(std::vector<T>& items) {
    // Stable, so names that fold alike keep their load order, user templates before resource ones.
    std::stable_sort(items.begin(), items.end(),
                     [](const T& a, const T& b) { return foldedName(a.name) < foldedName(b.name); });
}

// A reason when the file holds a value of the wrong type.
std::optional<std::string> wrongType(const KRValue& definition) {
    // Returns the first problem found. Optional keys may be absent but, when present, must be
    // strings.
    if (!definition.stringForKey("category")) return "no \"category\" string";
    const KRValue::Array* templates = definition.arrayForKey("templates");
    if (!templates) return "no \"templates\" array";
    for (size_t i = 0; i < templates->size(); ++i) {
        const KRValue& item = (*templates)[i];
        const std::string at = "templates[" + std::to_string(i) + "]";
        if (!item.isDictionary()) return at + " is not an object";
        if (!item.stringForKey("name") || !item.stringForKey("snippet"))
            return at + " needs \"name\" and \"snippet\" strings";
        for (const char* key : {"fileExtension", "scope"}) {
            const KRValue* value = item.objectForKey(key);
            if (value && !value->isString()) return at + ": \"" + key + "\" must be a string";
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<KRCodeEditorTemplateCategory> KRCodeEditorTemplates::templateCategories() {
    std::vector<KRCodeEditorTemplateCategory> categories;
    std::set<std::string> loadedUUIDs;
    // The user folder is read first, so its uuids shadow those of the resources.
    loadTemplateCategories(categories, KRPaths::userDefinitionsFolder() / "Templates", loadedUUIDs);
    const fs::path resources = KRPaths::resourceFolder();
    if (!resources.empty()) loadTemplateCategories(categories, resources / "Templates", loadedUUIDs);
    for (KRCodeEditorTemplateCategory& category : categories)
        sortByName(category.templates);
    sortByName(categories);
    return categories;
}

void KRCodeEditorTemplates::loadTemplateCategories(std::vector<KRCodeEditorTemplateCategory>& categories,
                                                   const fs::path& fromBasePath,
                                                   std::set<std::string>& loadedUUIDs) {
    for (const fs::path& file : KRDefinitionFiles::jsonFilesInFolder(fromBasePath))
        loadTemplateFile(file, categories, loadedUUIDs);
}

bool KRCodeEditorTemplates::loadTemplateFile(const fs::path& path,
                                             std::vector<KRCodeEditorTemplateCategory>& categories,
                                             std::set<std::string>& loadedUUIDs) {
    std::optional<KRValue::Dictionary> dictionary = KRDefinitionFiles::readDefinitionFile(path);
    // Failures to read or parse are logged by readDefinitionFile; a top level that is not an
    // object is skipped with no message.
    if (!dictionary) return false;
    const std::string name = path.filename().string();
    const KRValue definition(std::move(*dictionary));
    const std::string* uuid = definition.stringForKey("uuid");
    if (!uuid) {
        KRLog("skipping template definition %s - no uuid string found", name.c_str());
        return false;
    }
    if (loadedUUIDs.contains(*uuid)) {
        KRLog("skipping template definition %s - file with same uuid already loaded", name.c_str());
        return false;
    }
    // The uuid is recorded only after this check passes, so a malformed file does not block a
    // later file with the same uuid.
    if (std::optional<std::string> reason = wrongType(definition)) {
        KRLog("skipping template definition %s - %s", name.c_str(), reason->c_str());
        return false;
    }
    loadedUUIDs.insert(*uuid);
    const std::string& categoryName = *definition.stringForKey("category");
    // Category names match exactly, so "C" and "c" make two categories.
    auto category =
        std::find_if(categories.begin(), categories.end(),
                     [&](const KRCodeEditorTemplateCategory& c) { return c.name == categoryName; });
    if (category == categories.end()) category = categories.insert(categories.end(), {categoryName, {}});
    // wrongType guarantees that the array and each item's name and snippet strings exist. A
    // missing fileExtension or scope becomes an empty string.
    for (const KRValue& item : *definition.arrayForKey("templates")) {
        auto text = [&](const char* key) {
            const std::string* value = item.stringForKey(key);
            return value ? *value : std::string();
        };
        category->templates.push_back({text("name"), text("fileExtension"), text("scope"), text("snippet")});
    }
    return true;
}

} // namespace kr
