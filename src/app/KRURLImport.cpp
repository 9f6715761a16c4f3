/*
 * Downloads the page behind a "quillomat:" address into a new file of the documents folder. start
 * turns the address into an http URL, opens a hidden temporary file in that folder and sends the
 * request. Each readyRead appends to that file until the size limit aborts the reply. finish,
 * connected to the reply's finished signal, either reports failure or renames the temporary file
 * to a free name made from host and path and emits imported. start sets reply_ and partial_
 * together and finish clears them together, so a second start while one is running is refused.
 */
#include "app/KRURLImport.h"

#include "files/KRRenameWithoutReplacing.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

namespace kr {

namespace fs = std::filesystem;

// The network manager is a child of this object and is deleted with it.
KRURLImport::KRURLImport(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

KRURLImport::~KRURLImport() {
    // A transfer still running is stopped when the importer goes away.
    if (reply_) reply_->abort();
}

std::optional<QUrl> KRURLImport::downloadURL(const QString& address) {
    static const QString scheme = QStringLiteral("quillomat");
    // The prefix test ignores case, so "Quillomat:" counts as well.
    if (!address.startsWith(scheme + ":", Qt::CaseInsensitive)) return std::nullopt;
    const QUrl given(address);
    if (!given.isValid() || given.path().isEmpty()) return std::nullopt;
    // The nine letters of the scheme give way to the four of "http"; the rest follows unchanged.
    const QUrl download(QStringLiteral("http") + address.mid(scheme.size()));
    // The rebuilt address must itself parse as http and have a host, so "quillomat:/path" with no
    // "//host" ends here with none.
    if (!download.isValid() || download.scheme() != QStringLiteral("http") || download.host().isEmpty())
        return std::nullopt;
    return download;
}

// Only the ten listed characters change. Every other byte, including non-ASCII UTF-8, is kept, and
// the length never changes.
std::string KRURLImport::sanitizeFileNameString(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        switch (c) {
        case '/':
        case '\\':
        case '?':
        case '%':
        case '*':
        case '|':
        case '"':
        case '<':
        case '>':
        case '.':
            c = '-';
            break;
        default:
            break;
        }
    }
    return result;
}

std::string KRURLImport::fileNameFromURL(const QUrl& url) {
    const std::string host = url.host().toStdString();
    std::string path = url.path().toStdString();
    // Leading and trailing slashes are removed, so "/dir/page.md/" is handled as "dir/page.md".
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    std::string result;
    if (!path.empty()) {
        std::string extension = "html";
        const size_t dot = path.rfind('.');
        const size_t slash = path.rfind('/');
        // The dot counts only in the last segment and only with something after it. "dir/page.md"
        // gives extension "md" and path "dir/page". "v1.2/page" and "page." stay whole and get
        // "html".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
            dot + 1 < path.size()) {
            extension = path.substr(dot + 1);
            path.erase(dot);
        }
        result = sanitizeFileNameString(host) + "-" + sanitizeFileNameString(path) + "." +
                 sanitizeFileNameString(extension);
    } else {
        result = sanitizeFileNameString(host) + ".html";
    }
    // Characters a file name cannot hold at all.
    std::erase(result, '\0');
    return result.empty() || result == "-.html" ? "unknown.html" : result;
}

// symlink_status does not follow links, so a dangling link also counts as taken. With "x.html" and
// "1-x.html" present the answer is folder/"2-x.html". The check and the later rename are separate
// steps, which is why finish retries.
fs::path KRURLImport::uniquePath(const fs::path& folder, const std::string& name) {
    std::error_code error;
    fs::path candidate = folder / name;
    for (int number = 1; fs::symlink_status(candidate, error).type() != fs::file_type::not_found; ++number)
        candidate = folder / (std::to_string(number) + "-" + name);
    return candidate;
}

// Answers false only for a non-"quillomat:" address or while a download runs. After true, every
// outcome arrives through imported or failed, including a failure inside this call.
bool KRURLImport::start(const QString& address) {
    const std::optional<QUrl> url = downloadURL(address);
    if (!url || reply_) return false;
    const fs::path documents = KRPaths::documentsFolder();
    KRError error;
    if (!KRPaths::ensureFolder(documents, &error)) {
        emit failed(QString::fromStdString(error.description));
        return true;
    }
    fileName_ = fileNameFromURL(*url);
    // The partial file sits hidden in the documents folder itself, the folder the finished file is
    // renamed into. QTemporaryFile replaces the Xs and removes the file on destruction unless told
    // otherwise.
    auto partial = std::make_unique<QTemporaryFile>(
        QString::fromStdString((documents / "._quillomat-download-XXXXXX").string()));
    if (!partial->open()) {
        emit failed(partial->errorString());
        return true;
    }
    // partial_ is set only once the file is open, so the read handler and finish can use it
    // without checking.
    partial_ = std::move(partial);
    QNetworkRequest request(*url);
    // Redirects stay on http and https; a download never leaves for another kind of address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        const QByteArray bytes = reply_->readAll();
        // The limit is checked before writing, so the partial file never grows past kMaximumSize.
        // Aborting makes the reply finish with OperationCanceledError, which finish reports as too
        // large.
        if (partial_->size() + bytes.size() > kMaximumSize) {
            KRLog("download of %s stopped: larger than %lld bytes", fileName_.c_str(),
                  static_cast<long long>(kMaximumSize));
            reply_->abort();
            return;
        }
        partial_->write(bytes);
    });
    connect(reply_, &QNetworkReply::finished, this, &KRURLImport::finish);
    return true;
}

void KRURLImport::finish() {
    // Both members are cleared first, so start accepts a new address as soon as this returns. The
    // reply is deleted later because it is still emitting the finished signal that called here.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    std::unique_ptr<QFile> partial = std::move(partial_);
    const bool complete =
        reply->error() == QNetworkReply::NoError && partial->flush() && partial->size() <= kMaximumSize;
    if (!complete) {
        // A cancelled reply is reported as too large, the reason the read handler aborts it.
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("the download is larger than allowed")
                                   : reply->errorString();
        KRLog("download of %s failed: %s", fileName_.c_str(), reason.toUtf8().constData());
        emit failed(reason);
        return; // the temporary file goes with its object
    }
    const fs::path from = partial->fileName().toStdString();
    // Each attempt asks uniquePath afresh, so a name taken between the check and the rename moves
    // on to the next number. After 100 clashes, or on any other rename error, the download fails.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path target = uniquePath(KRPaths::documentsFolder(), fileName_);
        const int result = KRRenameWithoutReplacing(from, target);
        if (result == 0) {
            // After the rename nothing is left at the temporary name, so the object must not try
            // to remove it when destroyed at the end of this method.
            static_cast<QTemporaryFile*>(partial.get())->setAutoRemove(false);
            // The owner may read and write and everyone else may read, replacing the owner-only
            // permissions of a temporary file.
            QFile::setPermissions(QString::fromStdString(target.string()),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            emit imported(target);
            return;
        }
        if (result != EEXIST) break; // taken meanwhile: try the next name
    }
    emit failed(QStringLiteral("cannot name the downloaded file"));
}

} // namespace kr
