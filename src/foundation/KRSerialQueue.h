#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace kr {

// Runs work one item at a time, in the order it was given, on a thread of its own. Work handed in with
// sync from the queue's own thread runs at once, so code running on the queue may call sync again
// without waiting for itself. Destroying the queue runs what is left, then joins the thread.
class KRSerialQueue {
public:
    explicit KRSerialQueue(std::string name);
    ~KRSerialQueue();
    KRSerialQueue(const KRSerialQueue&) = delete;
    KRSerialQueue& operator=(const KRSerialQueue&) = delete;

    const std::string& name() const { return name_; }

    void async(std::function<void()> work);

    // Runs work on the queue and waits for its result.
    template <typename Work>
    auto sync(Work&& work) -> std::invoke_result_t<Work> {
        using Result = std::invoke_result_t<Work>;
        if (isCurrent()) return work();
        std::packaged_task<Result()> task(std::forward<Work>(work));
        std::future<Result> result = task.get_future();
        async([&task] { task(); });
        return result.get();
    }

    // True on the queue's own thread.
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    const std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kr
