// The "preview" scheme's answers on a real documents folder: types by extension, the query's type, and
// requests that try to leave the folder.

#include "../files/KRFilesTestSupport.h"

#include "preview/PreviewURL.h"
#include "preview/PreviewURLProtocol.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kr::test {
namespace {

// Fixture whose get serves URLs against the real documents folder of the temporary folder.
class PreviewURLProtocolTest : public KRTemporaryFolderTest {
protected:
    PreviewResponse get(std::string_view url) {
        return PreviewURLProtocol::responseForRequest(url, documents());
    }
};

// Known extensions come from a fixed table, matched without regard to case, with php mapped to
// text/html and less to text/css; an unknown extension falls through to the system lookup.
TEST(PreviewURLProtocolTypes, TheTableThenTheSystemRegistry) {
    KRCapturedLog log;
    const struct {
        const char* extension;
        std::optional<std::string> type;
    } cases[] = {
        {"html", "text/html"},
        {"HTM", "text/html"},
        {"php", "text/html"},
        {"xhtml", "application/xhtml+xml"},
        {"png", "image/png"},
        {"JPG", "image/jpeg"},
        {"gif", "image/gif"},
        {"css", "text/css"},
        {"less", "text/css"},
        {"js", "text/javascript"},
        {"xml", "application/xml"},
        {"t2d", "application/xml"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
        {"mp3", "audio/mpeg"},
        {"zip", "application/zip"},
        {"no-such-extension-here", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewURLProtocol::mimeTypeForPathExtension(c.extension), c.type) << c.extension;
    // The unknown extension logs once that the system is being asked and once that it gave no
    // answer.
    EXPECT_EQ(log.count("don't know mime type for no-such-extension-here - asking system"), 1u);
    EXPECT_EQ(log.count("couldn't get mime type for no-such-extension-here"), 1u);
    // pdf is looked up only where the system file /etc/mime.types exists, and its answer is logged
    // once.
    if (fs::exists("/etc/mime.types")) {
        EXPECT_EQ(PreviewURLProtocol::mimeTypeForPathExtension("pdf"), "application/pdf");
        EXPECT_EQ(log.count("mime type for pdf is application/pdf"), 1u);
    }
}

// Only the scheme preview, in any case and followed by a colon, is handled; a longer scheme,
// another scheme or a bare word without a colon is not.
TEST(PreviewURLProtocolTypes, OnlyPreviewURLsAreHandled) {
    EXPECT_TRUE(PreviewURLProtocol::canInitWithRequest("preview:/a.html"));
    EXPECT_TRUE(PreviewURLProtocol::canInitWithRequest("PREVIEW:/a.html"));
    EXPECT_FALSE(PreviewURLProtocol::canInitWithRequest("previews:/a.html"));
    EXPECT_FALSE(PreviewURLProtocol::canInitWithRequest("http://example.org/"));
    EXPECT_FALSE(PreviewURLProtocol::canInitWithRequest("preview"));
}

TEST(PreviewURLTest, PathsRoundTripWithTheReservedCharactersEscaped) {
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"docs/README.md", "preview:/docs/README.md"},
        {"it's a page.html", "preview:/it's%20a%20page.html"},
        {"a:b?c#d[e]@f!g$h&i(j)*k+l,m;n=o.html",
         "preview:/a%3Ab%3Fc%23d%5Be%5D%40f%21g%24h%26i%28j%29%2Ak%2Bl%2Cm%3Bn%3Do.html"},
        {"caf\xC3\xA9/%.txt", "preview:/caf%C3%A9/%25.txt"},
    };
    // Each path encodes to its URL and decodes back: space, percent and the punctuation listed are
    // escaped, the apostrophe is left as it is, and non-ASCII text is escaped byte by byte, as in
    // caf%C3%A9.
    for (const auto& c : cases) {
        EXPECT_EQ(PreviewURL::urlForRelativePath(c.path), c.url);
        EXPECT_EQ(PreviewURL::decodedPath(c.url), c.path);
    }
    // queryParameter decodes the value it finds and stops before the fragment, a name that is
    // absent gives nullopt, and decodedPath drops both the query and the fragment.
    EXPECT_EQ(PreviewURL::queryParameter("preview:/a.html?x=1&mimeType=text%2Fplain#top", "mimeType"),
              "text/plain");
    EXPECT_EQ(PreviewURL::queryParameter("preview:/a.html?x=1", "mimeType"), std::nullopt);
    EXPECT_EQ(PreviewURL::decodedPath("preview:/a.html?mimeType=x#y"), "a.html");
}

TEST_F(PreviewURLProtocolTest, ServesFilesWithTheirTypeAndTheTypeAskedFor) {
    writeBytes(documents() / "docs" / "page.HTML", "<p>page</p>");
    writeBytes(documents() / "docs" / "style.css", "p {}");
    writeBytes(documents() / "docs" / "My Page?.txt", "text");
    writeBytes(documents() / "docs" / "noextension", "x");
    writeBytes(documents() / "docs" / "file.no-such-extension-here", "x");
    writeBytes(documents() / "empty.txt", "");
    const struct {
        const char* url;
        const char* type;
        const char* body;
    } cases[] = {
        {"preview:/docs/page.HTML", "text/html", "<p>page</p>"},
        {"preview:/docs/style.css", "text/css", "p {}"},
        {"preview:/docs/My%20Page%3F.txt", "text/plain", "text"},
        {"preview:/docs/noextension", "text/html", "x"},
        {"preview:/docs/file.no-such-extension-here", "text/html", "x"},
        {"preview:/docs/page.HTML?mimeType=text/plain", "text/plain", "<p>page</p>"},
        {"preview:/docs/page.HTML?mimeType=", "text/html", "<p>page</p>"},
        // A type that would add a header line is not taken.
        {"preview:/docs/page.HTML?mimeType=text/plain%0D%0ASet-Cookie:%20a=b", "text/html", "<p>page</p>"},
        {"preview:/./docs//style.css", "text/css", "p {}"},
        {"preview:/empty.txt", "text/plain", ""},
    };
    // Files with no extension or an unknown one are served as text/html; a non-empty mimeType
    // query replaces the type, but an empty one or one holding CR LF is ignored; dot and
    // doubled-slash segments resolve; an empty file answers 200 with an empty body.
    for (const auto& c : cases) {
        const PreviewResponse response = get(c.url);
        EXPECT_EQ(response.statusCode, 200) << c.url;
        EXPECT_EQ(response.mimeType, c.type) << c.url;
        EXPECT_EQ(response.body, c.body) << c.url;
    }
    // Headers come in a fixed order, and Content-Length is 4 for the four bytes of "p {}".
    const auto fields = get("preview:/docs/style.css").headerFields();
    EXPECT_EQ(fields,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Cache-Control", "no-cache"}, {"Content-Type", "text/css"}, {"Content-Length", "4"}}));
}

TEST_F(PreviewURLProtocolTest, RequestsLeadingOutsideTheDocumentsFolderAreRefusedAndLogged) {
    writeBytes(folder / "secret.txt", "secret");
    writeBytes(folder / "DocumentsOther" / "secret.txt", "secret");
    writeBytes(documents() / "docs" / "page.html", "<p>page</p>");
    // The links out, outdir, absolute and docs/sibling lead outside documents, while inside and
    // docs/up stay within it; the FIFO is a non-regular file the scheme must not serve.
    fs::create_symlink("../secret.txt", documents() / "out");
    fs::create_symlink(folder, documents() / "outdir");
    fs::create_symlink(folder / "secret.txt", documents() / "absolute");
    fs::create_symlink("../../DocumentsOther", documents() / "docs" / "sibling");
    fs::create_symlink("docs/page.html", documents() / "inside");
    fs::create_symlink("..", documents() / "docs" / "up");
    ASSERT_EQ(::mkfifo((documents() / "pipe").c_str(), 0600), 0);

    // Covers plain and percent-encoded dot-dot, encoded slashes, empty authority and absolute
    // paths, links leading out, an encoded NUL byte, bad or cut-off escapes, a folder, the FIFO, a
    // missing file and another scheme.
    const char* refused[] = {
        "preview:/../secret.txt",
        "preview:/docs/../../secret.txt",
        "preview:/docs/../page.html", // ".." is refused even where it would stay inside
        "preview:/..",
        "preview:/%2e%2e/secret.txt",
        "preview:/%2E%2E%2Fsecret.txt",
        "preview:/docs%2F..%2F..%2Fsecret.txt",
        "preview:/%2Fetc%2Fpasswd",
        "preview://etc/passwd",
        "preview:///etc/passwd",
        "preview:/%2fetc/passwd",
        "preview:/out",
        "preview:/outdir/secret.txt",
        "preview:/absolute",
        "preview:/docs/sibling/secret.txt",
        "preview:/docs/page.html%00.txt",
        "preview:/docs/page%zz.html",
        "preview:/docs/page.html%2",
        "preview:/docs",
        "preview:/",
        "preview:/pipe",
        "preview:/missing.html",
        "http://localhost/docs/page.html",
    };
    // Each refused URL gets 404 with an empty body and exactly one log line naming
    // PreviewURLProtocol; the log is cleared first so that the count covers this request alone.
    for (const char* url : refused) {
        log.clear();
        const PreviewResponse response = get(url);
        EXPECT_EQ(response.statusCode, 404) << url;
        EXPECT_TRUE(response.body.empty()) << url;
        EXPECT_EQ(log.count("PreviewURLProtocol"), 1u) << url;
    }
    EXPECT_EQ(get("preview:/inside").body, "<p>page</p>"); // a link that stays inside is followed
    // docs/up links to documents itself, so docs/up/docs/page.html still resolves inside the
    // folder and is served.
    EXPECT_EQ(get("preview:/docs/up/docs/page.html").body, "<p>page</p>");
}

TEST_F(PreviewURLProtocolTest, ALinkedDocumentsFolderServesItsOwnFilesOnly) {
    writeBytes(folder / "real" / "page.html", "<p>page</p>");
    writeBytes(folder / "secret.txt", "secret");
    fs::remove_all(documents());
    // Here documents is itself a link to real: files under real are served, but an encoded dot-dot
    // reaching the folder above is refused.
    fs::create_symlink(folder / "real", documents());
    EXPECT_EQ(get("preview:/page.html").statusCode, 200);
    EXPECT_EQ(get("preview:/%2E%2E/secret.txt").statusCode, 404);
}

} // namespace
} // namespace kr::test
