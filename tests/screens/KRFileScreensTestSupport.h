#pragma once

#include "KRCapturedLog.h"
#include "foundation/KRPaths.h"
#include "screens/KRFileListModel.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kr::test {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

// The names a list shows, top to bottom.
inline QStringList rowNames(const QAbstractItemModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

// The alert a screen shows ("title: message"), closed and gone afterwards; empty when none shows.
inline QString takeAlert(QWidget& screen) {
    QMessageBox* box = screen.findChild<QMessageBox*>();
    if (!box) return {};
    const QString shown = box->text() + ": " + box->informativeText();
    box->setParent(nullptr);
    delete box;
    return shown;
}

// Makes the process's effective user "nobody" while it lives, when the tests run as root, so that a folder
// without write permission refuses changes as it does for a user. Folders on the way must let others in.
class KRAsOrdinaryUser {
public:
    KRAsOrdinaryUser() {
        if (::geteuid() != 0) return;
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody && ::seteuid(nobody->pw_uid) == 0) switched_ = true;
    }
    ~KRAsOrdinaryUser() {
        if (switched_ && ::seteuid(0) != 0) std::abort();
    }
    KRAsOrdinaryUser(const KRAsOrdinaryUser&) = delete;
    KRAsOrdinaryUser& operator=(const KRAsOrdinaryUser&) = delete;
    bool ordinary() const { return switched_ || ::geteuid() != 0; }

private:
    bool switched_ = false;
};

// A fresh root per test with its documents folder; the resource folder of the build.
class KRFileScreensTest : public ::testing::Test {
protected:
    fs::path root;
    KRCapturedLog log;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillomat-screens-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Others may pass through, so the tests that act as an ordinary user reach the documents folder.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        KRPaths::setRoot(root);
        KRPaths::setResourceFolder(QUILLOMAT_TEST_BUILD_RESOURCES);
        fs::create_directories(documents());
    }
    void TearDown() override {
        // Worker threads and deferred deletions finish before the folder goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KRPaths::setRoot({});
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
            if (entry.is_directory())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    fs::path documents() const { return root / "Documents"; }
};

} // namespace kr::test
