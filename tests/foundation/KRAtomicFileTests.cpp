// Replacing files: permissions kept or owner-only, links written through to their targets or replaced.

#include "KRFoundationTestSupport.h"
#include "foundation/KRAtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// Only the nine rwx bits are compared; other bits such as setuid or sticky are masked off.
fs::perms mode(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

TEST(KRAtomicFileTest, PermissionsAreOwnerOnlyUnlessKept) {
    TemporaryFolder folder;
    writeFile(folder / "a", "old");
    fs::permissions(folder / "a", fs::perms(0754));
    ASSERT_TRUE(KRWriteFileAtomically(folder / "a", "new", nullptr));
    // By default the replacement drops the old 0754 mode and is readable and writable by the owner
    // only.
    EXPECT_EQ(mode(folder / "a"), fs::perms(0600));

    fs::permissions(folder / "a", fs::perms(0754));
    ASSERT_TRUE(KRWriteFileAtomically(folder / "a", "newer", nullptr, {.keepPermissions = true}));
    EXPECT_EQ(mode(folder / "a"), fs::perms(0754));
    EXPECT_EQ(readFile(folder / "a"), "newer");

    // A new file gets what creating it normally would.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The umask can only be read by setting it, so it is set and restored right away. A new file
    // then gets 0666 minus the mask; a mask of 022, for example, gives 0644.
    ASSERT_TRUE(KRWriteFileAtomically(folder / "new", "x", nullptr, {.keepPermissions = true}));
    EXPECT_EQ(mode(folder / "new"), fs::perms(0666 & ~mask));
}

TEST(KRAtomicFileTest, LinksAreWrittenThroughOrReplaced) {
    TemporaryFolder folder;
    fs::create_directories(folder / "real");
    writeFile(folder / "real" / "target", "old");
    fs::create_symlink("real/target", folder / "first");
    // The chain runs second → first → real/target, and the file written through it must be the
    // final target.
    fs::create_symlink(folder / "first", folder / "second"); // a chain, the last link absolute
    fs::create_symlink("real/missing", folder / "dangling");
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");

    // Both links survive; only the target's contents change.
    ASSERT_TRUE(KRWriteFileAtomically(folder / "second", "through", nullptr, {.throughSymbolicLinks = true}));
    EXPECT_TRUE(fs::is_symlink(folder / "second"));
    EXPECT_TRUE(fs::is_symlink(folder / "first"));
    EXPECT_EQ(readFile(folder / "real" / "target"), "through");

    // A dangling link is followed to its missing target, which is created there.
    ASSERT_TRUE(KRWriteFileAtomically(folder / "dangling", "made", nullptr, {.throughSymbolicLinks = true}));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
    EXPECT_EQ(readFile(folder / "real" / "missing"), "made");

    KRError error;
    // A loop cannot be resolved, so the write fails with ELOOP and leaves the link as it was.
    EXPECT_FALSE(KRWriteFileAtomically(folder / "loop-a", "x", &error, {.throughSymbolicLinks = true}));
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_TRUE(fs::is_symlink(folder / "loop-a"));

    // Without the option the link itself is replaced by a file.
    ASSERT_TRUE(KRWriteFileAtomically(folder / "first", "plain", nullptr));
    EXPECT_FALSE(fs::is_symlink(folder / "first"));
    // The target still holds what was written through the chain, because only the link was
    // replaced.
    EXPECT_EQ(readFile(folder / "real" / "target"), "through");
}

} // namespace
} // namespace kr::test
