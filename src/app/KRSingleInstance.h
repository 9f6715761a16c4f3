#pragma once

#include <QObject>

#include <filesystem>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kr {

// One running program per root: the first one listens on a local socket named after a hash of the root's
// path, in the user's runtime folder and reachable by its owner only; a later start for the same root hands
// its file (an absolute path, or nothing to bring the window forward) to it and exits. What arrives is
// checked before it is used: only from a process of the same user, at most kMaximumMessage bytes, one
// absolute path without NUL; anything else is dropped and logged.
class KRSingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaximumMessage = 4096;

    explicit KRSingleInstance(QObject* parent = nullptr);
    ~KRSingleInstance() override;

    // The socket's path for the current root.
    static std::filesystem::path socketPath();
    // Hands the file (made absolute) to a running program for this root. True when one took it.
    static bool handOver(const std::optional<std::filesystem::path>& file);
    // Starts listening; false (logged) when the socket cannot be made, and the program then runs alone.
    bool listen();

signals:
    // A later start handed a file over (none: it only asked to be shown).
    void fileHandedOver(const std::optional<std::filesystem::path>& file);

private:
    void accept();
    void read(QLocalSocket* socket);

    QLocalServer* server_;
};

} // namespace kr
