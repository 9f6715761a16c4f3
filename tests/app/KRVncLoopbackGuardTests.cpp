// Without a display the window is served over VNC, which asks no password: only this machine may reach it.
#include "app/KRVncLoopbackGuard.h"

#include "KRProgramProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kr::test {
namespace {

// Addresses (as /proc/net/tcp and tcp6 write them) of the listening sockets of the whole machine on `port`.
QStringList listeningAddresses(int port) {
    QStringList addresses;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString portHex = QString("%1").arg(port, 4, 16, QChar('0')).toUpper();
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).simplified().split(' ');
            // local_address is "ADDRESS:PORT"; state 0A is LISTEN.
            if (fields.size() < 4 || fields[3] != "0A") continue;
            const QStringList local = fields[1].split(':');
            if (local.size() == 2 && local[1] == portHex) addresses << local[0];
        }
    }
    return addresses;
}

bool isLoopback(const QString& address) {
    // 127.0.0.1 as /proc writes it on IPv4, and ::ffff:127.0.0.1 on IPv6.
    return address == "0100007F" || address == "0000000000000000FFFF00000100007F";
}

TEST(KRVncLoopbackGuardTests, AServerListeningEverywhereIsMovedToLoopbackAndStillAccepts) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::Any, 0));
    const int port = server.serverPort();
    ASSERT_FALSE(listeningAddresses(port).isEmpty());

    std::string error;
    ASSERT_TRUE(KRVncLoopbackGuard::restrictToLoopback(port, &error)) << error;

    const QStringList addresses = listeningAddresses(port);
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_TRUE(isLoopback(addresses[0])) << addresses[0].toStdString();

    // The server object notices connections on the swapped socket as before.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(server.waitForNewConnection(10000));
    EXPECT_NE(server.nextPendingConnection(), nullptr);
}

TEST(KRVncLoopbackGuardTests, NoListeningSocketOnThePortIsAnError) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const int unused = server.serverPort();
    server.close();
    std::string error;
    EXPECT_FALSE(KRVncLoopbackGuard::restrictToLoopback(unused, &error));
    EXPECT_NE(error.find("no listening socket"), std::string::npos) << error;
}

TEST(KRVncLoopbackGuardTests, TheProgramWithoutADisplayServesVncOnLoopbackOnly) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QUILLOMAT_ROOT"})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(QUILLOMAT_PROGRAM_PATH, {"--root", root.path(), "--resources",
                                           QUILLOMAT_TEST_BUILD_RESOURCES, "--size", "390x700"});
    ASSERT_TRUE(program.waitForStarted());

    QByteArray output;
    int port = 0;
    const QRegularExpression portLine("VNC on 127\\.0\\.0\\.1 port (\\d+)");
    for (int round = 0; round < 240 && port == 0 && program.state() == QProcess::Running; ++round) {
        program.waitForReadyRead(500);
        output += program.readAllStandardOutput();
        const auto match = portLine.match(QString::fromUtf8(output));
        if (match.hasMatch()) port = match.captured(1).toInt();
    }
    ASSERT_NE(port, 0) << output.toStdString() << program.readAllStandardError().toStdString();

    // The server listens once the event loop runs; wait until a client gets in, then look at the socket.
    bool connected = false;
    for (int round = 0; round < 240 && !connected && program.state() == QProcess::Running; ++round) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        connected = client.waitForConnected(500);
        if (connected) {
            // A VNC server greets with its protocol version.
            connected = client.waitForReadyRead(10000) && client.readAll().startsWith("RFB ");
        } else {
            QThread::msleep(250);
        }
    }
    ASSERT_TRUE(connected) << program.readAllStandardError().toStdString();
    const QStringList addresses = listeningAddresses(port);
    ASSERT_FALSE(addresses.isEmpty());
    for (const QString& address : addresses)
        EXPECT_TRUE(isLoopback(address)) << address.toStdString();

    program.terminate();
    program.waitForFinished(60000);
}

} // namespace
} // namespace kr::test
