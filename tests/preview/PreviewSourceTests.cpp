// What a file's preview shows and how the address field stores what the user typed, through the file's
// per-file settings in a real settings.db.

#include "../files/KRFilesTestSupport.h"

#include "files/FileInformation.h"
#include "files/KRFileSettingsDatabase.h"
#include "foundation/KRSettingsStore.h"
#include "preview/PreviewAddressField.h"
#include "preview/PreviewSource.h"
#include "preview/PreviewURLProtocol.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <gtest/gtest.h>

namespace kr::test {
namespace {

// Fixture that gives each test a fresh temporary folder holding a real file-settings database, a
// settings store and a syntax collection that knows one Markdown grammar, so preview decisions
// read and write real per-file settings.
class PreviewSourceTest : public KRTemporaryFolderTest {
protected:
    // Each of these is rebuilt in SetUp for every test; the collection is given a raw pointer to
    // settings, so settings must outlive it.
    std::unique_ptr<KRFileSettingsDatabase> database;
    std::unique_ptr<KRSettingsStore> settings;
    std::unique_ptr<KRSyntaxDefinitionCollection> collection;

    void SetUp() override {
        KRTemporaryFolderTest::SetUp();
        database = std::make_unique<KRFileSettingsDatabase>(folder / "settings.db", nullptr);
        settings = std::make_unique<KRSettingsStore>(folder / "settings.json");
        collection = std::make_unique<KRSyntaxDefinitionCollection>(settings.get());
        // The one grammar claims the md extension under the scope text.html.markdown, which is
        // what makes README.md count as Markdown in the tests below.
        collection->addSyntaxDefinition({{"scopeName", "text.html.markdown"},
                                         {"fileTypes", KRValue(KRValue::Array{"md"})},
                                         {"patterns", KRValue::Array{}}});
    }
    // The collection is released first because it holds the settings pointer, and the database is
    // closed before the base TearDown clears the folder; settings is not reset here but by the
    // fixture's destructor.
    void TearDown() override {
        collection.reset();
        database.reset();
        KRTemporaryFolderTest::TearDown();
    }
    // Builds a FileInformation for a path under the documents folder, backed by the fixture's
    // database, so two calls with the same path see the same stored settings.
    FileInformation file(const std::string& relative) {
        return FileInformation(documents() / relative, database.get());
    }
};

// Checks local mode: with nothing stored, a file previews itself, and whether it counts as
// Markdown follows its extension or its custom grammar scope.
TEST_F(PreviewSourceTest, LocalModeShowsTheFileItselfAndKnowsMarkdown) {
    writeBytes(documents() / "docs" / "README.md", "# x");
    writeBytes(documents() / "page.html", "<p>");
    FileInformation readme = file("docs/README.md");
    PreviewSource source = PreviewSource::forFile(readme, collection.get());
    EXPECT_FALSE(source.remote);
    EXPECT_EQ(source.localFile, documents() / "docs" / "README.md");
    EXPECT_TRUE(source.markdown);
    EXPECT_FALSE(source.localFileMissing);

    FileInformation page = file("page.html");
    EXPECT_FALSE(PreviewSource::forFile(page, collection.get()).markdown);
    // The page.html extension is not claimed by the grammar, yet a custom scope that begins with
    // the Markdown scope name is enough to make it count as Markdown.
    page.setCustomSyntaxScopeName("text.html.markdown.extended"); // the user's grammar wins
    EXPECT_TRUE(PreviewSource::forFile(page, collection.get()).markdown);

    // localURL makes the path relative to documents and escapes each $ as %24, so the generated
    // page name survives as part of the URL path.
    EXPECT_EQ(PreviewSource::localURL(documents() / "docs" / "README.md$$preview.html", documents()),
              "preview:/docs/README.md%24%24preview.html");
}

TEST_F(PreviewSourceTest, TheAddressFieldStoresTheLocalPathAndTheRemoteAddressPerFile) {
    writeBytes(documents() / "app.js", "x");
    writeBytes(documents() / "other.js", "x");
    writeBytes(documents() / "site" / "index.html", "<p>");
    FileInformation script = file("app.js");

    // With remote false the typed text is stored as a local path relative to documents, here
    // resolving to documents/site/index.html, which exists.
    PreviewAddressField::commitText(script, "site/index.html", false);
    PreviewSource source = PreviewSource::forFile(script, collection.get());
    EXPECT_FALSE(source.remote);
    EXPECT_EQ(source.localFile, documents() / "site" / "index.html");
    EXPECT_FALSE(source.localFileMissing);

    PreviewAddressField::commitText(script, "localhost:8080/app", true);
    source = PreviewSource::forFile(script, collection.get());
    EXPECT_TRUE(source.remote);
    EXPECT_EQ(source.remoteURL, "http://localhost:8080/app");

    // Another description of the same path finds both values; another file has neither.
    FileInformation again = file("app.js");
    // A new FileInformation for the same path reads the mode, the local path and the remote URL
    // back from the database.
    EXPECT_TRUE(again.isShowingRemotePreview());
    EXPECT_EQ(again.localPreviewPath(), "site/index.html");
    EXPECT_EQ(again.remotePreviewURL(), "http://localhost:8080/app");
    FileInformation other = file("other.js");
    // A file with nothing stored previews itself in local mode.
    EXPECT_FALSE(PreviewSource::forFile(other, collection.get()).remote);
    EXPECT_EQ(PreviewSource::forFile(other, collection.get()).localFile, documents() / "other.js");

    // Switching back to local mode keeps the remote address for later.
    again.setShowingRemotePreview(false);
    // Leaving remote mode goes back to the stored local path and leaves the remote URL as it was.
    EXPECT_EQ(PreviewSource::forFile(again, collection.get()).localFile, documents() / "site" / "index.html");
    EXPECT_EQ(again.remotePreviewURL(), "http://localhost:8080/app");

    // Empty text committed in remote mode becomes about:blank, the same result
    // remoteAddressForText gives for empty input.
    PreviewAddressField::commitText(again, "", true);
    EXPECT_EQ(PreviewSource::forFile(again, collection.get()).remoteURL, "about:blank");
}

TEST_F(PreviewSourceTest, AChosenLocalPathThatNamesNoFileInsideTheFolderIsReported) {
    writeBytes(documents() / "app.js", "x");
    writeBytes(folder / "outside.html", "x");
    fs::create_directories(documents() / "dir");
    FileInformation script = file("app.js");
    // Four ways a chosen path can fail: a file that does not exist, a directory, a relative path
    // that climbs out of documents, and an absolute path.
    for (const char* chosen : {"missing.html", "dir", "../outside.html", "/etc/passwd"}) {
        script.setLocalPreviewPath(chosen);
        const PreviewSource source = PreviewSource::forFile(script, collection.get());
        EXPECT_TRUE(source.localFileMissing) << chosen;
        // Each one is flagged missing and never counts as Markdown, and the preview scheme answers
        // its URL with 404.
        EXPECT_FALSE(source.markdown) << chosen;
        // and the scheme refuses it
        EXPECT_EQ(PreviewURLProtocol::responseForRequest(
                      PreviewSource::localURL(source.localFile, documents()), documents())
                      .statusCode,
                  404)
            << chosen;
    }
}

TEST(PreviewAddressFieldTest, WhatTheFieldShowsAndWhatTypedTextBecomes) {
    const struct {
        const char* url;
        const char* text;
        bool remote;
    } shown[] = {
        {"preview:/docs/README.md%24%24preview.html", "docs/README.md", false},
        {"preview:/docs/README.md$$2$$preview.html", "docs/README.md", false},
        {"preview:/My%20Page.html", "My Page.html", false},
        {"https://example.org/a?b", "https://example.org/a?b", true},
        {"about:blank", "about:blank", true},
    };
    // A preview URL is shown as its decoded relative path, with the $$preview.html or
    // $$N$$preview.html page suffix dropped, and is local; any other URL is shown unchanged and
    // marks the field remote.
    for (const auto& c : shown) {
        const PreviewAddressField::Display display = PreviewAddressField::displayForURL(c.url);
        EXPECT_EQ(display.text, c.text) << c.url;
        EXPECT_EQ(display.remote, c.remote) << c.url;
    }
    const struct {
        const char* typed;
        const char* address;
    } typed[] = {
        {"", "about:blank"},
        {"example.org/page", "http://example.org/page"},
        {"localhost:8080", "http://localhost:8080"},
        {"https://example.org", "https://example.org"},
        {"HTTP://example.org", "HTTP://example.org"},
        {"about:blank", "about:blank"},
        {"javascript:alert(1)", "http://javascript:alert(1)"},
    };
    for (const auto& c : typed)
        EXPECT_EQ(PreviewAddressField::remoteAddressForText(c.typed), c.address) << c.typed;
}

} // namespace
} // namespace kr::test
