#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kr::test {

// The built quillomat in a child process on the offscreen platform, with its own root.
inline std::unique_ptr<QProcess> startProgram(const QString& root, const QStringList& arguments,
                                              const QString& typedText = {}) {
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("QUILLOMAT_ROOT");
    if (!typedText.isNull()) environment.insert("QUILLOMAT_TEST_TYPE", typedText);
    program->setProcessEnvironment(environment);
    program->setProcessChannelMode(QProcess::SeparateChannels);
    program->start(
        QUILLOMAT_PROGRAM_PATH,
        QStringList{"--root", root, "--resources", QUILLOMAT_TEST_BUILD_RESOURCES, "--form-factor", "phone"} +
            arguments);
    return program;
}

// Waits until the program printed the line (up to two minutes: a sanitized build starts slowly).
inline bool waitForLine(QProcess& program, const QByteArray& line) {
    QByteArray seen;
    for (int round = 0; round < 240; ++round) {
        seen += program.readAllStandardOutput();
        if (seen.contains(line + "\n")) return true;
        if (program.state() == QProcess::NotRunning) return false;
        program.waitForReadyRead(500);
    }
    return false;
}

} // namespace kr::test
