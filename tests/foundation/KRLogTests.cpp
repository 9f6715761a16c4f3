/*
 * Tests KRLog and its replaceable sink. KRCapturedLog installs a collecting sink while it is
 * alive. KRLog formats its arguments printf-style and passes each call to the sink as one line
 * without a newline. KRSetLogSink installs a new sink and returns the old one, so tests can
 * restore it. An empty sink sends lines to standard error followed by a newline. Lines from
 * several threads each arrive whole.
 */
#include "foundation/KRLog.h"

#include "KRCapturedLog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kr;

namespace {

using CapturingSink = kr::test::KRCapturedLog;

TEST(KRLogTest, SinkReceivesEachFormattedLine) {
    CapturingSink sink;
    KRLog("plain");
    // %% comes out as a single %, and %.1f prints 12.5 as "12.5".
    KRLog("%d lines in %s, %.1f%%", 3, "file.txt", 12.5);
    // An empty result is still delivered as its own line.
    KRLog("%s", "");
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{"plain", "3 lines in file.txt, 12.5%", ""}));
}

TEST(KRLogTest, LongLinesAreNotTruncated) {
    CapturingSink sink;
    // With the angle brackets, the line is 10002 characters long, and it must arrive intact as one
    // line.
    const std::string payload(10000, 'x');
    KRLog("<%s>", payload.c_str());
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_EQ(sink.lines()[0], "<" + payload + ">");
}

TEST(KRLogTest, SettingASinkReturnsThePreviousOne) {
    std::vector<std::string> first, second;
    // Keeps the sink that was installed before, so it can be put back at the end.
    KRLogSink original = KRSetLogSink([&](const std::string& line) { first.push_back(line); });
    KRLog("one");
    KRLogSink returned = KRSetLogSink([&](const std::string& line) { second.push_back(line); });
    KRLog("two");
    ASSERT_TRUE(static_cast<bool>(returned));
    // Calling the returned sink directly lands in first, which proves it is the first lambda.
    returned("direct"); // the returned sink is the first one
    KRSetLogSink(std::move(original));
    EXPECT_EQ(first, (std::vector<std::string>{"one", "direct"}));
    EXPECT_EQ(second, (std::vector<std::string>{"two"}));
}

TEST(KRLogTest, EmptySinkWritesToStandardError) {
    // An empty std::function means no sink.
    KRLogSink original = KRSetLogSink({});
    testing::internal::CaptureStderr();
    KRLog("to stderr %d", 7);
    std::string written = testing::internal::GetCapturedStderr();
    // Restores the sink before checking, so a failed check cannot leave stderr as the sink.
    KRSetLogSink(std::move(original));
    EXPECT_EQ(written, "to stderr 7\n");
}

TEST(KRLogTest, LinesFromSeveralThreadsArriveWhole) {
    CapturingSink sink;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                KRLog("thread %d line %d", t, i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::vector<std::string> lines = sink.lines();
    // 4 threads × 200 lines = 800; none lost or merged.
    ASSERT_EQ(lines.size(), 800u);
    std::vector<int> next(4, 0);
    for (const std::string& line : lines) {
        int t = -1, i = -1;
        // Exactly two matches means no other line was mixed into this one.
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < 4) << line;
        // Each thread's lines keep their order.
        EXPECT_EQ(i, next[t]) << line;
        // The next index this thread must show.
        next[t] = i + 1;
    }
}

} // namespace
