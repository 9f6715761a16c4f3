#pragma once

#include "editing/KRDelayedCallScheduler.h"

#include <QObject>
#include <QPointer>

namespace kr {

// The editor core's main loop on Qt: delayed calls are single-shot QTimers, hand-overs from worker threads
// are queued calls on the scheduler's object (dropped once it is gone).
class KRQtDelayedCallScheduler final : public QObject, public KRDelayedCallScheduler {
    Q_OBJECT
public:
    explicit KRQtDelayedCallScheduler(QObject* parent = nullptr) : QObject(parent) {}

    std::unique_ptr<KRDelayedCall> makeDelayedCall(std::function<void()> operation) override;
    void postToMainLoop(std::function<void()> operation) override;
};

} // namespace kr
