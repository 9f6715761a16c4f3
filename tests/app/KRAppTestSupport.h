/*
 * Helpers shared by the app tests: one polls a condition while pumping the Qt event loop, the
 * others read or write a whole file as raw bytes.
 */
#pragma once

#include "foundation/KRPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace kr::test {

// Runs the event loop until the condition holds or a generous minute has passed; answers the condition.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
    QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so a condition already true returns at once,
    // and an expired deadline still gets one last check before false.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep between passes keeps the wait from spinning the processor while
        // background work finishes.
        QThread::msleep(5);
    }
    return true;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    // Streaming the buffer copies the file's full contents, binary mode keeping line endings byte
    // for byte.
    text << stream.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    // Missing parent folders are created first, so a test can write straight into a new subfolder
    // such as folder/other.txt.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace kr::test
