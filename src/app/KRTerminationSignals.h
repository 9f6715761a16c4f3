#pragma once

#include <QObject>

class QSocketNotifier;

namespace kr {

// SIGTERM, SIGINT and SIGHUP (a logout, a phone's task killer, Ctrl+C in a terminal) as a Qt signal on the
// main thread. The handler only writes the signal's number into a pipe, which is all a handler may safely
// do; the pipe's reading end wakes the event loop. One instance per process; destroying it restores the
// default handling.
class KRTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit KRTerminationSignals(QObject* parent = nullptr);
    ~KRTerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kr
