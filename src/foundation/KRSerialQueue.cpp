/*
 * async feeds work to one thread that runs it in order. The destructor sets stopping_, and the
 * thread drains the deque before it returns.
 */
#include "foundation/KRSerialQueue.h"

namespace kr {

// thread_ is declared last, so the mutex, condition variable and deque exist before run() starts
// on the new thread.
KRSerialQueue::KRSerialQueue(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

KRSerialQueue::~KRSerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void KRSerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void KRSerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        if (work_.empty()) return; // stopping, and nothing is left
        std::function<void()> next = std::move(work_.front());
        work_.pop_front();
        lock.unlock();
        next();
        lock.lock();
    }
}

} // namespace kr
