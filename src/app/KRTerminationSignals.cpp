/*
 * Installs a handler for the three signals with sigaction that writes the signal number as one
 * byte into a non-blocking pipe. A QSocketNotifier on the pipe's read end calls drain from the
 * event loop, which emits received for each byte. The pipe ends are file-level variables, so they
 * belong to one instance at a time.
 */
#include "app/KRTerminationSignals.h"

#include "foundation/KRLog.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace kr {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};

extern "C" void writeSignalNumber(int number) {
    // write may change errno, and the interrupted code may be about to read it, so errno is put
    // back.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up; nothing else can be done here.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

KRTerminationSignals::KRTerminationSignals(QObject* parent) : QObject(parent) {
    // O_NONBLOCK keeps a full pipe from blocking the handler and lets drain stop at empty;
    // O_CLOEXEC keeps both ends out of child processes.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        KRLog("cannot watch for termination signals: %s", std::strerror(errno));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &KRTerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

KRTerminationSignals::~KRTerminationSignals() {
    // Handlers go back to default before the pipe closes, so a late signal finds no handler
    // writing to a closed end.
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    delete notifier_;
    for (int& end : pipeEnds) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void KRTerminationSignals::drain() {
    unsigned char byte = 0;
    // Reads until the pipe is empty, so several signals caught before one wake-up each emit
    // received.
    while (::read(pipeEnds[0], &byte, 1) == 1)
        emit received(byte);
}

} // namespace kr
