/*
 * Keeps one program per root over a QLocalServer. A later start calls handOver, which sends one
 * line (an absolute path or nothing) and waits for an "ok" reply. The running program drops peers
 * of another user, reads one newline-ended line within kMaximumMessage bytes, answers "ok" and
 * emits fileHandedOver. socketPath derives the name from the root, so both processes meet only
 * when they agree on KRPaths::root.
 */
#include "app/KRSingleInstance.h"

#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kr {

namespace {

namespace fs = std::filesystem;

// handOver waits up to this long at each of its three steps, so a silent program makes it fail
// within about 9 s.
constexpr int kWaitMilliseconds = 3000;

// The user's runtime folder when it is a folder of this user's that others cannot enter, else a folder of
// our own under the root.
fs::path runtimeFolder() {
    // The mask 077 requires no group or other permission bits: 0700 passes, 0750 does not.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat status {};
        if (::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
            (status.st_mode & 077) == 0)
            return runtime;
    }
    const fs::path folder = KRPaths::applicationSupportFolder() / "Run";
    KRError error;
    // chmod also tightens a folder that already existed; when ensureFolder fails the path is still
    // returned, and listen then fails on it.
    if (KRPaths::ensureFolder(folder, &error)) ::chmod(folder.c_str(), 0700);
    return folder;
}

bool fromSameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // SO_PEERCRED gives the peer process's user id; a failing getsockopt counts as another user.
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                        &length) == 0 &&
           credentials.uid == ::getuid();
}

} // namespace

KRSingleInstance::KRSingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(8);
    connect(server_, &QLocalServer::newConnection, this, &KRSingleInstance::accept);
}

KRSingleInstance::~KRSingleInstance() = default;

fs::path KRSingleInstance::socketPath() {
    std::error_code error;
    // weakly_canonical resolves links and "..", so two spellings of the same root share one
    // socket; on error the plain absolute path is used.
    fs::path root = fs::weakly_canonical(fs::absolute(KRPaths::root()), error);
    if (error) root = fs::absolute(KRPaths::root());
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(root.string()), QCryptographicHash::Sha256)
            .toHex();
    // Only the first 24 hex digits are used, so the name is always 34 characters.
    return runtimeFolder() / ("quillomat-" + hash.left(24).toStdString());
}

bool KRSingleInstance::handOver(const std::optional<fs::path>& file) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath().string()));
    if (!socket.waitForConnected(kWaitMilliseconds)) return false;
    QByteArray message =
        file ? QByteArray::fromStdString(fs::absolute(*file).lexically_normal().string()) : QByteArray();
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(kWaitMilliseconds)) return false;
    // The running program answers once it has taken the message.
    return socket.waitForReadyRead(kWaitMilliseconds) && socket.readAll().startsWith("ok");
}

bool KRSingleInstance::listen() {
    const QString name = QString::fromStdString(socketPath().string());
    if (server_->listen(name)) return true;
    // A socket left by a program that was killed: nobody answers on it.
    if (server_->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalSocket probe;
        probe.connectToServer(name);
        // A socket file that accepts no connection within 500 ms is taken as left over, removed
        // and listened on again; a live program that answers keeps the error.
        if (!probe.waitForConnected(500)) {
            QLocalServer::removeServer(name);
            if (server_->listen(name)) return true;
        }
    }
    KRLog("cannot listen for other starts on %s: %s", name.toUtf8().constData(),
          server_->errorString().toUtf8().constData());
    return false;
}

void KRSingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // deleteLater on disconnect frees every accepted socket, refused ones included.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!fromSameUser(*socket)) {
            KRLog("refusing a hand-over from another user");
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Data that arrived before readyRead was connected raises no new readyRead, so it is read
        // at once.
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void KRSingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        // Until a full line is there, more than kMaximumMessage buffered bytes aborts the
        // connection.
        if (socket->bytesAvailable() > kMaximumMessage) {
            KRLog("refusing a hand-over longer than %lld bytes", static_cast<long long>(kMaximumMessage));
            socket->abort();
        }
        return;
    }
    QByteArray line = socket->readLine(kMaximumMessage + 1);
    // Cuts the socket's readyRead connection to this object, so a second line on the same
    // connection is ignored.
    socket->disconnect(this);
    if (!line.endsWith('\n')) {
        KRLog("refusing a hand-over longer than %lld bytes", static_cast<long long>(kMaximumMessage));
        socket->abort();
        return;
    }
    line.chop(1);
    std::optional<fs::path> file;
    if (!line.isEmpty()) {
        const std::string path = line.toStdString();
        // The sender makes its path absolute, so a relative path or one holding a NUL is refused.
        if (path.find('\0') != std::string::npos || !fs::path(path).is_absolute()) {
            KRLog("refusing a hand-over that is no absolute path");
            socket->abort();
            return;
        }
        // lexically_normal turns "/a/./b/../c" into "/a/c".
        file = fs::path(path).lexically_normal();
    }
    // The reply goes out before the signal, so the sender is answered however long handling the
    // file takes.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    emit fileHandedOver(file);
}

} // namespace kr
