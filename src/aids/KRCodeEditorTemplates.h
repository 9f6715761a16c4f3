#pragma once

#include "aids/KRCodeEditorTemplate.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kr {

// The file templates: JSON files (comments allowed) with a "uuid", a "category" and "templates" (objects
// with "name", "snippet" and optional "fileExtension" and "scope"), read from the user's
// "#Quillomat/Templates" folder and then the resource folder's "Templates", the first file with a uuid
// winning. A file that is not JSON, has no uuid, repeats a loaded uuid or holds a value of the wrong type
// is logged and skipped whole. Nothing is cached: every call reads the folders anew.
class KRCodeEditorTemplates {
public:
    // The categories sorted by name, each with its templates sorted by name, both ignoring case.
    static std::vector<KRCodeEditorTemplateCategory> templateCategories();

    // The ".json" files of folder (not its subfolders), in name order.
    static void loadTemplateCategories(std::vector<KRCodeEditorTemplateCategory>& categories,
                                       const std::filesystem::path& fromBasePath,
                                       std::set<std::string>& loadedUUIDs);
    // False when the file was skipped.
    static bool loadTemplateFile(const std::filesystem::path& path,
                                 std::vector<KRCodeEditorTemplateCategory>& categories,
                                 std::set<std::string>& loadedUUIDs);
};

} // namespace kr
