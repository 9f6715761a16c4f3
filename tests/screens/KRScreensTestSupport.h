/*
 * Points the program's paths at a fresh temporary root for the lifetime of one object, creates its
 * Documents folder and opens a settings database inside it. write creates any missing parent
 * folders under Documents and writes the bytes exactly as given.
 */
#pragma once

#include "files/KRFileSettingsDatabase.h"
#include "foundation/KRPaths.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

namespace kr::test {

// A fresh root per test (documents, settings, settings.db inside it), with the built resources.
class KRScreensTestRoot {
public:
    KRScreensTestRoot() {
        KRPaths::setRoot(root());
        KRPaths::setResourceFolder(QUILLOMAT_TEST_BUILD_RESOURCES);
        std::filesystem::create_directories(documents());
        database = std::make_unique<KRFileSettingsDatabase>(root() / "settings.db", nullptr);
    }
    ~KRScreensTestRoot() {
        // The database is closed first. Members are destroyed in reverse order, so folder_,
        // declared later, would otherwise delete the root while the database still used it.
        database.reset();
        KRPaths::setRoot({});
    }
    std::filesystem::path root() const { return folder_.path().toStdString(); }
    std::filesystem::path documents() const { return root() / "Documents"; }
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const {
        const std::filesystem::path path = documents() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::unique_ptr<KRFileSettingsDatabase> database;

private:
    QTemporaryDir folder_;
};

} // namespace kr::test
