#pragma once

#include "KRCapturedLog.h"
#include "foundation/KRPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace kr::test {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

inline void writeBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder per test, which is also the run's root (so the documents folder lies inside it).
class KRTemporaryFolderTest : public ::testing::Test {
protected:
    fs::path folder;
    KRCapturedLog log; // keeps the engine's lines out of the test output, and lets tests look at them

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillomat-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        KRPaths::setRoot(folder);
    }
    void TearDown() override {
        KRPaths::setRoot({});
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path documents() const { return folder / "Documents"; }
};

} // namespace kr::test
