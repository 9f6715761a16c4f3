// One program per root: a later start hands its file over; what arrives on the socket is checked first.
#include "app/KRSingleInstance.h"

#include "KRAppTestSupport.h"
#include "KRProgramProcess.h"

#include <QLocalSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// One message for the socket: a name for failure output, the bytes sent, and whether
// fileHandedOver must fire once.
struct Message {
    const char* name;
    QByteArray bytes;
    bool accepted;
};

TEST(KRSingleInstanceTests, OnlyAShortAbsolutePathOrNothingIsTakenFromTheSocket) {
    // The bare "\n" asks for no file and still counts as accepted. The NUL case needs the explicit
    // length 9 to keep the NUL. The long case is kMaximumMessage plus 12 bytes, and the last case
    // has no line end.
    const Message messages[] = {
        {"absolute path", "/tmp/some/file.txt\n", true},
        {"nothing: show the window", "\n", true},
        {"relative path", "file.txt\n", false},
        {"NUL inside", QByteArray("/tmp/a\0b\n", 9), false},
        {"longer than the limit", "/" + QByteArray(KRSingleInstance::kMaximumMessage + 10, 'x') + "\n",
         false},
        {"no line end", "/tmp/unfinished", false},
    };
    KRSingleInstance instance;
    ASSERT_TRUE(instance.listen());
    for (const Message& message : messages) {
        std::vector<std::optional<fs::path>> received;
        // Connects anew for each message with the instance as context; the disconnect at the end
        // of the round keeps a later round's signal from reaching this round's `received`.
        QObject::connect(&instance, &KRSingleInstance::fileHandedOver, &instance,
                         [&](const std::optional<fs::path>& file) { received.push_back(file); });
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(KRSingleInstance::socketPath().string()));
        ASSERT_TRUE(socket.waitForConnected(5000)) << message.name;
        socket.write(message.bytes);
        // A line end completes a message, so the test waits until the server drops the socket or
        // the signal comes. Without one nothing ends the message, so it pumps events about 0.5 s
        // and expects no signal.
        if (message.bytes.endsWith('\n')) {
            waitUntil([&] { return socket.state() != QLocalSocket::ConnectedState || !received.empty(); },
                      5000);
        } else {
            socket.flush();
            for (int i = 0; i < 50; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_EQ(received.size(), message.accepted ? 1u : 0u) << message.name;
        // Skips the bare "\n", which carries no path; otherwise the received path must equal the
        // bytes without the trailing newline.
        if (message.accepted && !received.empty() && message.bytes.size() > 1) {
            EXPECT_EQ(received[0], fs::path(message.bytes.chopped(1).toStdString())) << message.name;
        }
        QObject::disconnect(&instance, &KRSingleInstance::fileHandedOver, nullptr, nullptr);
        // abort drops the connection at once, before the next message connects.
        socket.abort();
    }
}

TEST(KRSingleInstanceTests, ASecondStartForTheSameRootHandsItsFileToTheRunningProgramAndEnds) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path folder = root.path().toStdString();
    const fs::path first = folder / "Documents/first.txt", second = folder / "elsewhere/second.txt";
    writeFile(first, "first\n");
    writeFile(second, "second\n");
    // An empty but non-null typed text sets QUILLOMAT_TEST_TYPE to "", so "typed" is still
    // printed; the later start passes no typed text and the variable stays unset.
    std::unique_ptr<QProcess> running = startProgram(root.path(), {QString::fromStdString(first)}, "");
    ASSERT_TRUE(waitForLine(*running, "typed")) << running->readAllStandardError().toStdString();

    std::unique_ptr<QProcess> later = startProgram(root.path(), {QString::fromStdString(second)});
    // The later process must end by itself with code 0 after handing second.txt over.
    ASSERT_TRUE(later->waitForFinished(120000));
    EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
    // The running program opened the file: it is the last file now.
    EXPECT_TRUE(waitUntil([&] {
        // The running program records second.txt in settings.json under the shared root, which
        // shows it received the file.
        return readFile(folder / "Preferences/settings.json").find("second.txt") != std::string::npos;
    }));
    // The first process is still running; SIGTERM then ends it with code 0.
    EXPECT_EQ(running->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(running->processId()), SIGTERM);
    ASSERT_TRUE(running->waitForFinished(120000));
    EXPECT_EQ(running->exitCode(), 0);
}

} // namespace
} // namespace kr::test
