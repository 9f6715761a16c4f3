// The Markdown preview's page beside its source: made, replaced and removed, and never in place of a file
// that is not its own.

#include "../files/KRFilesTestSupport.h"

#include "preview/PreviewTemporaryFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace kr::test {
namespace {

using ::testing::HasSubstr;

// Fixture with a Markdown source at documents/docs/README.md; each test starts with that source
// written.
class PreviewTemporaryFileTest : public KRTemporaryFolderTest {
protected:
    fs::path source() const { return documents() / "docs" / "README.md"; }
    // With no argument this names the default page README.md$$preview.html beside the source;
    // other suffixes give the numbered names such as README.md$$2$$preview.html.
    fs::path page(const char* suffix = "$$preview.html") const {
        return documents() / "docs" / (std::string("README.md") + suffix);
    }
    void SetUp() override {
        KRTemporaryFolderTest::SetUp();
        writeBytes(source(), "# Read me\n");
    }
};

TEST_F(PreviewTemporaryFileTest, ThePageIsASiblingRemovedWhenThePreviewCloses) {
    {
        // generate returns the page's path, and a second call on the same object rewrites the same
        // page instead of taking a new name.
        PreviewTemporaryFile temporary;
        ASSERT_EQ(temporary.generate(source()), page());
        EXPECT_THAT(readBytes(page()), HasSubstr("<h1>Read me</h1>"));
        // Previewing again replaces our own page.
        writeBytes(source(), "# Again\n");
        ASSERT_EQ(temporary.generate(source()), page());
        EXPECT_THAT(readBytes(page()), HasSubstr("Again"));
        // remove deletes the page and clears path(), and a later generate makes it again, for the
        // end of the scope to remove.
        temporary.remove();
        EXPECT_FALSE(fs::exists(page()));
        EXPECT_EQ(temporary.path(), std::nullopt);
        ASSERT_EQ(temporary.generate(source()), page());
    }
    // The destructor deletes the page it made but never the source, which still holds the text
    // written last.
    EXPECT_FALSE(fs::exists(page())); // closing the preview removes it
    EXPECT_EQ(readBytes(source()), "# Again\n");
}

TEST_F(PreviewTemporaryFileTest, AFileOfTheNameThatIsNotOursIsLeftAndAFreeNameUsed) {
    writeBytes(folder / "target.txt", "the user's target");
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"user's file", [](const fs::path& p) { writeBytes(p, "the user's page"); }},
        {"link to a user's file", [&](const fs::path& p) { fs::create_symlink(folder / "target.txt", p); }},
        {"dangling link", [&](const fs::path& p) { fs::create_symlink(folder / "made-through-link", p); }},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }},
    };
    // Each case puts something the preview did not make at the default name: a regular file, a
    // link to a file, a dangling link and a folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(page());
        {
            PreviewTemporaryFile temporary;
            // The occupied name pushes the page to $$2$$, and a second object that is live at the
            // same time on the same source moves on to $$3$$.
            ASSERT_EQ(temporary.generate(source()), page("$$2$$preview.html"));
            EXPECT_THAT(readBytes(page("$$2$$preview.html")), HasSubstr("Read me"));
            // A second preview of the same file at the same time takes the next name.
            PreviewTemporaryFile other;
            EXPECT_EQ(other.generate(source()), page("$$3$$preview.html"));
        }
        EXPECT_FALSE(fs::exists(page("$$2$$preview.html")));
        EXPECT_FALSE(fs::exists(page("$$3$$preview.html")));
        // The occupant is still there; symlink_status is used so that a dangling link counts as
        // existing.
        EXPECT_TRUE(fs::exists(fs::symlink_status(page())));
        EXPECT_EQ(readBytes(folder / "target.txt"), "the user's target");
        // Nothing was written through a link: the target file is unchanged, and the dangling
        // link's target was never created.
        EXPECT_FALSE(fs::exists(folder / "made-through-link"));
        // Clears the occupant so that the next case starts with the default name free.
        fs::remove_all(page());
    }
    // A user's file at the default name also outlives a preview that had to take another name.
    writeBytes(page(), "the user's page");
    {
        PreviewTemporaryFile temporary;
        ASSERT_TRUE(temporary.generate(source()));
    }
    EXPECT_EQ(readBytes(page()), "the user's page");
}

// If our page is replaced by another file after generation, remove leaves the new file in place
// and logs "left in place" exactly once.
TEST_F(PreviewTemporaryFileTest, APagePutInPlaceOfOursIsNotRemoved) {
    PreviewTemporaryFile temporary;
    ASSERT_EQ(temporary.generate(source()), page());
    fs::remove(page());
    writeBytes(page(), "the user saved a page here meanwhile");
    temporary.remove();
    EXPECT_EQ(readBytes(page()), "the user saved a page here meanwhile");
    EXPECT_EQ(log.count("left in place"), 1u);
}

TEST_F(PreviewTemporaryFileTest, AFailedConversionLeavesNothing) {
    PreviewTemporaryFile temporary;
    // A missing source yields nullopt and leaves no page behind.
    EXPECT_EQ(temporary.generate(documents() / "docs" / "missing.md"), std::nullopt);
    EXPECT_FALSE(fs::exists(documents() / "docs" / "missing.md$$preview.html"));
    // Skipped when running as root, since root is not held back by the folder's permission bits;
    // otherwise the read-only folder makes generate fail.
    if (::geteuid() != 0) {
        fs::permissions(documents() / "docs", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(temporary.generate(source()), std::nullopt);
        fs::permissions(documents() / "docs", fs::perms::owner_all);
    }
    // After both failures the object still records no page.
    EXPECT_EQ(temporary.path(), std::nullopt);
}

TEST(PreviewTemporaryFileNames, ThePageNameLeadsBackToTheSource) {
    const struct {
        const char* page;
        const char* source;
    } cases[] = {
        {"README.md$$preview.html", "README.md"},
        {"README.md$$2$$preview.html", "README.md"},
        {"a$$b.md$$preview.html", "a$$b.md"},
        {"a$$.md$$preview.html", "a$$.md"},
        {"page.html", "page.html"},
        {"$$preview.html", ""},
    };
    // Only a trailing $$preview.html or $$N$$preview.html is removed, so $$ inside the source name
    // stays, a name without the suffix is returned unchanged, and the bare suffix leaves an empty
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(PreviewTemporaryFile::sourceNameForPreviewName(c.page), c.source) << c.page;
}

} // namespace
} // namespace kr::test
