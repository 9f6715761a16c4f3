/*
 * Gives one test a fresh temporary root and points KRPaths at its "run" and "resources"
 * subfolders. On destruction it clears both settings and deletes the tree. The paths are set
 * through static KRPaths calls, so two live instances would overwrite each other's settings.
 */
#pragma once

#include "foundation/KRPaths.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace kr::test {

// A run root and resource folder of their own for one test, removed afterwards.
class KRAidsTestFolder {
public:
    KRAidsTestFolder() {
        std::random_device random;
        // The random suffix keeps separate runs apart in the shared temporary directory.
        root_ = std::filesystem::temp_directory_path() / ("quillomat-aids-" + std::to_string(random()));
        std::filesystem::create_directories(root_);
        KRPaths::setRoot(root_ / "run");
        KRPaths::setResourceFolder(root_ / "resources");
    }
    ~KRAidsTestFolder() {
        KRPaths::setRoot({});
        KRPaths::setResourceFolder({});
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root_, error);
    }
    KRAidsTestFolder(const KRAidsTestFolder&) = delete;
    KRAidsTestFolder& operator=(const KRAidsTestFolder&) = delete;

    std::filesystem::path userFolder(std::string_view name) const {
        return KRPaths::userDefinitionsFolder() / name;
    }
    std::filesystem::path resourceFolder(std::string_view name) const { return root_ / "resources" / name; }

    // Creates any missing parent folders. Binary mode writes the bytes exactly as given, with no
    // line-ending translation.
    static void write(const std::filesystem::path& path, std::string_view text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    std::filesystem::path root_;
};

} // namespace kr::test
