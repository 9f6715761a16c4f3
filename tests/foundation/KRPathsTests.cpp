/*
 * Tests KRPaths. The root comes from the explicit setRoot value, then QUILLOMAT_ROOT, then
 * XDG_DATA_HOME, then HOME. Relative roots are resolved against the current folder, and the fixed
 * folders lie under the root. The resource folder comes from setResourceFolder, then
 * QUILLOMAT_RESOURCES, then the build tree. ensureFolder creates folders and reports failures as
 * POSIX errors. EnvironmentVariable changes one variable for a scope, and the fixture clears both
 * overrides around each test, so no state leaks into other tests.
 */
#include "foundation/KRPaths.h"

#include "KRFoundationTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace kr;
using namespace kr::test;

namespace {

// Sets or unsets an environment variable for the test's duration and puts back the previous state.
class EnvironmentVariable {
public:
    // Copies the old value, because setenv may invalidate the pointer getenv returned. A null
    // value means the variable is unset for the scope.
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* previous = std::getenv(name)) previous_ = previous;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts the old value back, or unsets the variable if it had none.
    ~EnvironmentVariable() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Not copied: the name must outlive the object, as the string literals here do.
    const char* name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> previous_;
};

// Clears the settable overrides before and after each test.
class KRPathsTest : public testing::Test {
protected:
    // Empty paths clear the explicit root and resource folder.
    void SetUp() override {
        KRPaths::setRoot({});
        KRPaths::setResourceFolder({});
    }
    // Clears them again, so a test's setRoot cannot reach later tests.
    void TearDown() override { SetUp(); }
};

// An empty QUILLOMAT_ROOT counts as unset. XDG_DATA_HOME gets Quillomat appended, but only if it
// is absolute. Otherwise HOME gives HOME/.local/share/Quillomat.
TEST_F(KRPathsTest, RootComesFromTheFirstSourceThatIsSet) {
    struct Case {
        const char* label;
        const char* setRoot;
        const char* quillomatRoot;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"explicit root wins", "/explicit", "/environment", "/xdg", "/home/user", "/explicit"},
        {"environment variable", nullptr, "/environment", "/xdg", "/home/user", "/environment"},
        {"empty variable counts as unset", nullptr, "", "/xdg", "/home/user", "/xdg/Quillomat"},
        {"XDG data home", nullptr, nullptr, "/xdg", "/home/user", "/xdg/Quillomat"},
        {"relative XDG data home is ignored", nullptr, nullptr, "relative", "/home/user",
         "/home/user/.local/share/Quillomat"},
        {"home folder", nullptr, nullptr, nullptr, "/home/user", "/home/user/.local/share/Quillomat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All three are restored at the end of each iteration, before the next case sets its own.
        EnvironmentVariable root("QUILLOMAT_ROOT", c.quillomatRoot);
        EnvironmentVariable xdg("XDG_DATA_HOME", c.xdgDataHome);
        EnvironmentVariable home("HOME", c.home);
        // A null setRoot in a case becomes an empty path, which clears the explicit root.
        KRPaths::setRoot(c.setRoot ? std::filesystem::path(c.setRoot) : std::filesystem::path());
        EXPECT_EQ(KRPaths::root(), std::filesystem::path(c.expected));
    }
}

// With a current folder of /w, "run/root" gives /w/run/root, whether it comes from the environment
// or from setRoot.
TEST_F(KRPathsTest, RelativeRootsAreTakenFromTheCurrentFolder) {
    const std::filesystem::path current = std::filesystem::current_path();
    {
        EnvironmentVariable root("QUILLOMAT_ROOT", "run/root");
        EXPECT_EQ(KRPaths::root(), current / "run/root");
    }
    // Checked after the variable has been restored, so the relative setRoot value alone decides
    // the root.
    KRPaths::setRoot("other");
    EXPECT_EQ(KRPaths::root(), current / "other");
}

// Each path is derived from the root each time it is asked for: after the move, settingsFile
// follows the new root at once.
TEST_F(KRPathsTest, FoldersLieUnderTheRoot) {
    KRPaths::setRoot("/r");
    EXPECT_EQ(KRPaths::documentsFolder(), std::filesystem::path("/r/Documents"));
    EXPECT_EQ(KRPaths::applicationSupportFolder(), std::filesystem::path("/r/Application Support"));
    EXPECT_EQ(KRPaths::settingsFile(), std::filesystem::path("/r/Preferences/settings.json"));
    EXPECT_EQ(KRPaths::userDefinitionsFolder(), std::filesystem::path("/r/Documents/#Quillomat"));
    // Moving the root moves everything, without a restart.
    EnvironmentVariable root("QUILLOMAT_ROOT", "/moved");
    // Clears the explicit /r so QUILLOMAT_ROOT takes effect.
    KRPaths::setRoot({});
    EXPECT_EQ(KRPaths::settingsFile(), std::filesystem::path("/moved/Preferences/settings.json"));
}

TEST_F(KRPathsTest, ResourceFolderIsSetOrFromTheEnvironmentOrTheBuilds) {
    {
        // The tests run from the build tree, whose resource folder the build made.
        EnvironmentVariable resources("QUILLOMAT_RESOURCES", nullptr);
        // The folder the build tree is expected to contain, given to the test when it is compiled.
        EXPECT_EQ(KRPaths::resourceFolder(), std::filesystem::path(QUILLOMAT_TEST_BUILD_RESOURCES));
    }
    EnvironmentVariable resources("QUILLOMAT_RESOURCES", "/opt/quillomat/resources");
    EXPECT_EQ(KRPaths::resourceFolder(), std::filesystem::path("/opt/quillomat/resources"));
    // An explicit folder beats the environment variable.
    KRPaths::setResourceFolder("/chosen");
    EXPECT_EQ(KRPaths::resourceFolder(), std::filesystem::path("/chosen"));
}

TEST_F(KRPathsTest, EnsureFolderCreatesMissingParentsAndReportsObstacles) {
    TemporaryFolder folder;
    KRError error;
    // Parents that do not exist yet, with a space and a # in the names.
    const std::filesystem::path nested = folder / "a" / "b c" / "#Quillomat";
    EXPECT_TRUE(KRPaths::ensureFolder(nested, &error)) << error.description;
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // Calling it again on an existing folder succeeds.
    EXPECT_TRUE(KRPaths::ensureFolder(nested, &error)) << "an existing folder is fine";

    writeFile(folder / "file", "x");
    // A regular file where the folder should be, and a path below that file. Both must fail in the
    // POSIX domain with a nonzero code and a description that names the path.
    for (const std::filesystem::path& blocked : {folder / "file", folder / "file" / "below"}) {
        SCOPED_TRACE(blocked.string());
        // Clears the error, so values from the previous case cannot satisfy the checks.
        error = {};
        EXPECT_FALSE(KRPaths::ensureFolder(blocked, &error));
        EXPECT_EQ(error.domain, KRPOSIXErrorDomain);
        EXPECT_NE(error.code, 0);
        EXPECT_NE(error.description.find(blocked.string()), std::string::npos) << error.description;
    }
    // The file's contents are untouched, so ensureFolder did not replace it.
    EXPECT_EQ(readFile(folder / "file"), "x");
}

TEST_F(KRPathsTest, EnsureFolderFailsInAReadOnlyFolder) {
    // With an effective user id of 0, folder permissions are not enforced, so the failure could
    // not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "locked");
    ::chmod((folder / "locked").c_str(), 0555);
    KRError error;
    // The locked folder is read-only, so creating inside it fails with EACCES.
    EXPECT_FALSE(KRPaths::ensureFolder(folder / "locked" / "new", &error));
    EXPECT_EQ(error.code, EACCES);
}

} // namespace
