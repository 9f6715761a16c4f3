#include "foundation/KRSerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace kr {
namespace {

TEST(KRSerialQueueTest, RunsWorkInOrderOneAtATimeOnItsOwnThread) {
    std::vector<int> order;
    std::atomic<int> running = 0;
    bool overlapped = false;
    {
        KRSerialQueue queue("test");
        for (int i = 0; i < 200; ++i) {
            queue.async([&, i] {
                overlapped |= running.fetch_add(1) != 0;
                order.push_back(i);
                running.fetch_sub(1);
            });
        }
        // sync waits behind everything handed in before it, and answers the work's value.
        EXPECT_EQ(queue.sync([&] { return order.size(); }), 200u);
        EXPECT_FALSE(queue.isCurrent());
        EXPECT_TRUE(queue.sync([&] { return queue.isCurrent(); }));
        // Work on the queue may call sync again without waiting for itself.
        EXPECT_EQ(queue.sync([&] { return queue.sync([] { return 7; }) + 1; }), 8);
        for (int i = 200; i < 300; ++i)
            queue.async([&, i] { order.push_back(i); });
    } // destruction runs what is left
    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_FALSE(overlapped);
}

} // namespace
} // namespace kr
