// "quillomat:" addresses: the page's name in the documents folder, and downloads from a local server.
#include "app/KRURLImport.h"

#include "KRAppTestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// Host dots and path slashes become '-', and the last extension stays. A path without one gets
// ".html", and "/" alone leaves only the host. In a.tar.gz only the last dot survives. %3F%2A
// decodes to "?*", and each becomes '-' after the separator, giving "example-org---".
TEST(KRURLImportTests, TheFileNameComesFromHostAndPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.org/dir/page", "example-org-dir-page.html"},
        {"http://example.org/x.css", "example-org-x.css"},
        {"http://example.org/", "example-org.html"},
        {"http://example.org/a/b.tar.gz", "example-org-a-b-tar.gz"},
        {"http://example.org/dir.d/file", "example-org-dir-d-file.html"},
        {"http://example.org/%3F%2A", "example-org---.html"},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(KRURLImport::fileNameFromURL(QUrl(url)), name) << url;
    EXPECT_EQ(KRURLImport::sanitizeFileNameString("a/b\\c?d%e*f|g\"h<i>j.k"), "a-b-c-d-e-f-g-h-i-j-k");
}

TEST(KRURLImportTests, OnlyQuillomatAddressesWithAPathBecomeHttpDownloads) {
    // A quillomat address with host and path becomes http, keeping port and query. No path,
    // another scheme or no host gives nothing.
    EXPECT_EQ(KRURLImport::downloadURL("quillomat://example.org/dir/page"),
              QUrl("http://example.org/dir/page"));
    EXPECT_EQ(KRURLImport::downloadURL("quillomat://example.org:8080/x.css?q=1"),
              QUrl("http://example.org:8080/x.css?q=1"));
    EXPECT_FALSE(KRURLImport::downloadURL("quillomat://example.org"));
    EXPECT_FALSE(KRURLImport::downloadURL("http://example.org/page"));
    EXPECT_FALSE(KRURLImport::downloadURL("file:///etc/passwd"));
    EXPECT_FALSE(KRURLImport::downloadURL("quillomat:/etc/passwd")) << "no host: nothing to fetch";
}

TEST(KRURLImportTests, ATakenNameGetsANumberInFront) {
    const fs::path folder = KRPaths::root() / "unique";
    // Removes the folder first, so names left by an earlier run do not shift the numbers.
    fs::remove_all(folder);
    EXPECT_EQ(KRURLImport::uniquePath(folder, "a.txt"), folder / "a.txt");
    writeFile(folder / "a.txt", "");
    // The first taken name gets "1-" in front; with that taken too, "2-".
    EXPECT_EQ(KRURLImport::uniquePath(folder, "a.txt"), folder / "1-a.txt");
    writeFile(folder / "1-a.txt", "");
    EXPECT_EQ(KRURLImport::uniquePath(folder, "a.txt"), folder / "2-a.txt");
}

// A one-page HTTP server on loopback that answers every request with body.
class PageServer {
public:
    // Listens on loopback on a free port. Each socket replies only once a single readyRead chunk
    // holds the blank line ending the headers. It then writes a 200 with the body's Content-Length
    // and closes.
    explicit PageServer(QByteArray body) : body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                socket->disconnectFromHost();
            });
        });
    }
    QString address(const char* path) const {
        // A quillomat address to this server's port with the given path, which downloadURL turns
        // into http.
        return QStringLiteral("quillomat://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

private:
    QByteArray body_;
    QTcpServer server_;
};

TEST(KRURLImportTests, ThePageIsDownloadedIntoANewFileOfTheDocumentsFolder) {
    fs::remove_all(KRPaths::documentsFolder());
    // Takes the name the import would choose, so the download must go to "1-127-0-0-1-notes.txt"
    // and leave this file as it is.
    writeFile(KRPaths::documentsFolder() / "127-0-0-1-notes.txt", "mine\n");
    PageServer server("page text\n");
    KRURLImport import;
    std::optional<fs::path> imported;
    QObject::connect(&import, &KRURLImport::imported, [&](const fs::path& file) { imported = file; });
    ASSERT_TRUE(import.start(server.address("/notes.txt")));
    ASSERT_TRUE(waitUntil([&] { return imported.has_value(); }));
    EXPECT_EQ(*imported, KRPaths::documentsFolder() / "1-127-0-0-1-notes.txt");
    EXPECT_EQ(readFile(*imported), "page text\n");
    EXPECT_EQ(readFile(KRPaths::documentsFolder() / "127-0-0-1-notes.txt"), "mine\n");
}

TEST(KRURLImportTests, ADownloadLargerThanTheLimitStopsAndLeavesNothing) {
    fs::remove_all(KRPaths::documentsFolder());
    // A body 1024 bytes over kMaximumSize.
    PageServer server(QByteArray(KRURLImport::kMaximumSize + 1024, 'x'));
    KRURLImport import;
    bool failed = false, imported = false;
    QObject::connect(&import, &KRURLImport::failed, [&] { failed = true; });
    QObject::connect(&import, &KRURLImport::imported, [&] { imported = true; });
    ASSERT_TRUE(import.start(server.address("/big.txt")));
    ASSERT_TRUE(waitUntil([&] { return failed || imported; }));
    EXPECT_TRUE(failed);
    // After failing the import leaves no partial file in the emptied documents folder.
    EXPECT_TRUE(fs::is_empty(KRPaths::documentsFolder()));
}

} // namespace
} // namespace kr::test
