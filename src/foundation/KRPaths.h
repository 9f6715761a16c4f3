#pragma once

#include "foundation/KRError.h"

#include <filesystem>

namespace kr {

// Where a run keeps its files. Everything lives under one root, so that tests and parallel runs never
// touch a real home folder: the root set by setRoot (the programs' --root option), else the environment
// variable QUILLOMAT_ROOT, else $XDG_DATA_HOME/Quillomat, else ~/.local/share/Quillomat. All members are
// thread-safe; the folders are only named here and made by ensureFolder when needed.
class KRPaths {
public:
    // An empty path returns to the environment's choice. A relative path is taken from the current folder.
    static void setRoot(const std::filesystem::path& root);
    static std::filesystem::path root();

    static std::filesystem::path documentsFolder();          // root/Documents
    static std::filesystem::path applicationSupportFolder(); // root/Application Support
    static std::filesystem::path settingsFile();             // root/Preferences/settings.json
    static std::filesystem::path userDefinitionsFolder();    // documentsFolder/#Quillomat

    // The folder of the shipped grammars, themes and templates: the one set here, else the environment
    // variable QUILLOMAT_RESOURCES, else the installed folder (share/quillomat/resources beside the
    // program's bin folder), else the build tree's folder, else empty. The last two only count when the
    // folder exists.
    static void setResourceFolder(const std::filesystem::path& folder);
    static std::filesystem::path resourceFolder();

    // Creates the folder and any missing parents. True when it exists as a folder afterwards; otherwise
    // false and a POSIX error naming the path.
    static bool ensureFolder(const std::filesystem::path& folder, KRError* error);
};

} // namespace kr
