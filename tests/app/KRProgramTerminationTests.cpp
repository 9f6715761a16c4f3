// The built program ended in the ways a desktop or a phone ends it: each saves what was typed.
#include "KRAppTestSupport.h"
#include "KRProgramProcess.h"
#include "files/KRRecoveryStore.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// Parameterised by the signal number; the instantiation below runs it with SIGTERM, SIGINT and
// SIGHUP.
class KRProgramTerminationTests : public ::testing::TestWithParam<int> {};

TEST_P(KRProgramTerminationTests, TheSignalSavesTheTypedTextBeforeTheProcessEnds) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path file = fs::path(root.path().toStdString()) / "outside/notes.txt";
    writeFile(file, "hello\n");
    // "abc" goes to the program through QUILLOMAT_TEST_TYPE. The test waits for the printed line
    // "typed" before signalling, so the signal arrives after the typing.
    std::unique_ptr<QProcess> program = startProgram(root.path(), {QString::fromStdString(file)}, "abc");
    ASSERT_TRUE(waitForLine(*program, "typed")) << program->readAllStandardError().toStdString();
    // kill returns 0 once the signal is delivered to the child's process id.
    ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), GetParam()), 0);
    ASSERT_TRUE(program->waitForFinished(120000));
    // A signal the program handles must end it as an ordinary exit with code 0, not as a crash.
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
    // "abc" typed in front of "hello\n" gives "abchello\n" on disk, so the handler saved the file.
    EXPECT_EQ(readFile(file), "abchello\n");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KRProgramTerminationTests, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
        // Names each instance after its signal, so a failure reads SIGTERM, SIGINT or SIGHUP
        // rather than an index.
        return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
    });

// SIGKILL cannot be caught: what was typed must already be in the recovery copy, a few seconds behind.
TEST(KRProgramKillTests, AKilledProcessLeavesWhatWasTypedInItsRecoveryCopy) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path file = fs::path(root.path().toStdString()) / "Documents/killed.txt";
    writeFile(file, "hello\n");
    std::unique_ptr<QProcess> program = startProgram(root.path(), {QString::fromStdString(file)}, "kept ");
    ASSERT_TRUE(waitForLine(*program, "typed")) << program->readAllStandardError().toStdString();
    // The recovery folder under the same root the child was given.
    const KRRecoveryStore store(fs::path(root.path().toStdString()) / "Application Support/Recovery");
    // Waits until the journal's copy holds the typed text before killing, since after SIGKILL
    // nothing more can be written.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<KRRecoveryEntry> copy = store.read(file);
        return copy && copy->text == u"kept hello\n";
    }));
    ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), SIGKILL), 0);
    ASSERT_TRUE(program->waitForFinished(120000));
    // SIGKILL is not caught, so QProcess reports a crash exit.
    EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
    const std::optional<KRRecoveryEntry> copy = store.read(file);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text, u"kept hello\n");
    EXPECT_EQ(copy->documentPath, file);
    // The file keeps its old text; "kept hello\n" survives only in the recovery copy.
    EXPECT_EQ(readFile(file), "hello\n");
}

} // namespace
} // namespace kr::test
