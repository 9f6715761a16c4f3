#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace kr {

// A "quillomat:" address: quillomat://host/path names the page http://host/path, which is downloaded into
// a new file of the documents folder (named after host and path, never replacing a file) and opened. Only
// http is fetched, at most kMaximumSize bytes; nothing fetched is ever run.
class KRURLImport : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaximumSize = 16 * 1024 * 1024;

    explicit KRURLImport(QObject* parent = nullptr);
    ~KRURLImport() override;

    // The address to download for a "quillomat:" address; none for anything else or an empty path.
    static std::optional<QUrl> downloadURL(const QString& address);
    // "host-path.ext" with the ten characters / \ ? % * | " < > . of host and path each made "-", the
    // extension from the path ("html" when it has none); "unknown.html" when that is empty.
    static std::string fileNameFromURL(const QUrl& url);
    static std::string sanitizeFileNameString(std::string_view text);
    // folder/name, or "1-name", "2-name" … when taken.
    static std::filesystem::path uniquePath(const std::filesystem::path& folder, const std::string& name);

    // Starts the download of a "quillomat:" address; false when it is none (nothing starts).
    bool start(const QString& address);

signals:
    void imported(const std::filesystem::path& file);
    void failed(const QString& reason);

private:
    void finish();

    QNetworkAccessManager* network_;
    QNetworkReply* reply_ = nullptr;
    std::unique_ptr<QFile> partial_;
    std::string fileName_;
};

} // namespace kr
