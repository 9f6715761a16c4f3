/*
 * Tests KRNotificationCenter. addObserver registers a callback for a name, optionally limited to
 * one posting object, and returns a KRObserverToken. Resetting, destroying or overwriting the
 * token ends the observation. post calls every matching observer at once, on the posting thread
 * and in the order they were registered, passing a KRNotification with the name, the object and a
 * typed KRUserInfo. Re-entrant tests check what callbacks may do during a post: reset tokens,
 * destroy owners, add observers, post again. Threaded tests check that reset waits for a running
 * callback and that no call starts after reset returns.
 */
#include "foundation/KRNotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kr;

namespace {

// The name most tests post and observe.
constexpr std::string_view kName = "TestNotification";
// A second name, used to check that names are told apart and for nested posts.
constexpr std::string_view kOtherName = "OtherTestNotification";

// Each test uses its own centre so that nothing registered elsewhere in the process can interfere.
class KRNotificationCenterTest : public ::testing::Test {
protected:
    // A fresh centre for each test.
    KRNotificationCenter center;
};

// Five observers record their index; the post must list them as 0..4.
TEST_F(KRNotificationCenterTest, DeliversSynchronouslyInRegistrationOrder) {
    std::vector<int> calls;
    std::vector<KRObserverToken> tokens;
    for (int i = 0; i < 5; ++i) {
        tokens.push_back(
            center.addObserver(kName, nullptr, [&calls, i](const KRNotification&) { calls.push_back(i); }));
    }
    center.post(kName, nullptr);
    // Already complete when post returns: delivery is synchronous.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4}));

    // Removing one in the middle keeps the order of the others.
    tokens[2].reset();
    // Cleared after the reset so the next post is checked on its own.
    calls.clear();
    center.post(kName, nullptr);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 3, 4}));

    // A newly added observer comes last.
    tokens.push_back(center.addObserver(kName, nullptr, [&](const KRNotification&) { calls.push_back(9); }));
    calls.clear();
    center.post(kName, nullptr);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 3, 4, 9}));
}

// Checks the thread that runs the callback and the contents of the notification.
TEST_F(KRNotificationCenterTest, DeliversOnThePostingThreadWithNameAndObject) {
    int poster = 0;
    std::thread::id callingThread;
    std::string receivedName;
    const void* receivedObject = nullptr;
    // The callback copies the name into a std::string while it runs, since the poster's string is
    // gone afterwards.
    auto token = center.addObserver(kName, nullptr, [&](const KRNotification& notification) {
        callingThread = std::this_thread::get_id();
        receivedName = std::string(notification.name);
        receivedObject = notification.object;
    });
    std::thread thread([&] {
        // The name may be a temporary of the poster: the centre must not keep it beyond the call.
        std::string name(kName);
        center.post(name, &poster);
    });
    // Read before join, because a joined thread reports a default id.
    const std::thread::id posterId = thread.get_id();
    thread.join();
    EXPECT_EQ(callingThread, posterId);
    EXPECT_EQ(receivedName, kName);
    EXPECT_EQ(receivedObject, &poster);
}

// An observer registered with &a hears only posts from &a. One registered with nullptr hears every
// object, including nullptr. Names must match.
TEST_F(KRNotificationCenterTest, FiltersByNameAndPostingObject) {
    int a = 0, b = 0;
    std::vector<std::string> calls;
    auto onlyA = center.addObserver(kName, &a, [&](const KRNotification&) { calls.push_back("onlyA"); });
    auto any = center.addObserver(kName, nullptr, [&](const KRNotification&) { calls.push_back("any"); });
    auto other =
        center.addObserver(kOtherName, nullptr, [&](const KRNotification&) { calls.push_back("other"); });

    struct Case {
        std::string_view name;
        const void* object;
        std::vector<std::string> expected;
    };
    // Expected callers for each post, in registration order; an unobserved name reaches nobody.
    const Case cases[] = {
        {kName, &a, {"onlyA", "any"}}, {kName, &b, {"any"}},   {kName, nullptr, {"any"}},
        {kOtherName, &a, {"other"}},   {"Unobserved", &a, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        calls.clear();
        center.post(c.name, c.object);
        EXPECT_EQ(calls, c.expected);
    }
}

// get<T> gives a pointer only when the stored type is exactly T: the int 42 is not found as
// std::string or long. A missing key also gives nullptr.
TEST_F(KRNotificationCenterTest, UserInfoGivesTypedValuesOrNull) {
    std::optional<KRNotification> seen;
    const int* number = nullptr;
    const std::string* numberAsText = nullptr;
    const std::string* text = nullptr;
    const int* missing = nullptr;
    const long* numberAsLong = nullptr;
    auto token = center.addObserver(kName, nullptr, [&](const KRNotification& notification) {
        number = notification.userInfo.get<int>("number");
        numberAsText = notification.userInfo.get<std::string>("number");
        numberAsLong = notification.userInfo.get<long>("number");
        text = notification.userInfo.get<std::string>("text");
        missing = notification.userInfo.get<int>("missing");
        EXPECT_TRUE(notification.userInfo.contains("text"));
        EXPECT_FALSE(notification.userInfo.contains("missing"));
        EXPECT_FALSE(notification.userInfo.empty());
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(*number, 42);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, "hello");
    });
    // The text is wrapped in std::string so that get<std::string> finds it.
    center.post(kName, nullptr, {{"number", 42}, {"text", std::string("hello")}});
    // The checks inside the callback run only if it ran; this one proves it did.
    ASSERT_NE(number, nullptr) << "the observer was not called";
    EXPECT_EQ(numberAsText, nullptr);
    // No conversions between related types either: the stored type must match exactly.
    EXPECT_EQ(numberAsLong, nullptr);
    EXPECT_EQ(missing, nullptr);
}

// set on an existing key replaces the value and its type: k ends up as a string, so get<int> is
// null. 3u is stored as unsigned.
TEST(KRUserInfoTest, SetReplacesAnExistingKeyAndAddsNewOnes) {
    KRUserInfo info;
    EXPECT_TRUE(info.empty());
    EXPECT_EQ(info.get<int>("k"), nullptr);
    info.set("k", 1);
    info.set("k", std::string("two"));
    info.set("j", 3u);
    EXPECT_EQ(info.get<int>("k"), nullptr);
    ASSERT_NE(info.get<std::string>("k"), nullptr);
    EXPECT_EQ(*info.get<std::string>("k"), "two");
    ASSERT_NE(info.get<unsigned>("j"), nullptr);
    EXPECT_EQ(*info.get<unsigned>("j"), 3u);
}

// Leaving the scope destroys the token and delivery stops. reset also stops it, leaves the token
// false, and a second reset changes nothing.
TEST_F(KRNotificationCenterTest, DestroyingOrResettingTheTokenStopsDelivery) {
    int calls = 0;
    {
        auto token = center.addObserver(kName, nullptr, [&](const KRNotification&) { ++calls; });
        EXPECT_TRUE(static_cast<bool>(token));
        center.post(kName, nullptr);
        EXPECT_EQ(calls, 1);
    }
    center.post(kName, nullptr);
    EXPECT_EQ(calls, 1);

    auto token = center.addObserver(kName, nullptr, [&](const KRNotification&) { ++calls; });
    token.reset();
    EXPECT_FALSE(static_cast<bool>(token));
    token.reset(); // a second reset is harmless
    center.post(kName, nullptr);
    EXPECT_EQ(calls, 1);
    // No observers are left for the name.
    EXPECT_FALSE(center.hasObservers(kName, nullptr));
}

// A move hands the observation to the new token. Assigning to a token that holds one ends the old
// observation, and assigning an empty token ends the last one.
TEST_F(KRNotificationCenterTest, MovingATokenKeepsTheObservationAndAssignmentDropsTheOldOne) {
    std::vector<std::string> calls;
    auto first = center.addObserver(kName, nullptr, [&](const KRNotification&) { calls.push_back("first"); });
    // first now owns nothing; the later reset on it must not affect moved.
    KRObserverToken moved(std::move(first));
    center.post(kName, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    first.reset(); // the moved-from token owns nothing: this must not remove the observation
    calls.clear();
    center.post(kName, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));

    // The first observation ends here: only "second" is heard from now on.
    moved = center.addObserver(kName, nullptr, [&](const KRNotification&) { calls.push_back("second"); });
    calls.clear();
    center.post(kName, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

    moved = KRObserverToken();
    calls.clear();
    center.post(kName, nullptr);
    EXPECT_TRUE(calls.empty());
}

// The callback resets its own token during delivery. It runs once, while the observer after it
// still gets both posts.
TEST_F(KRNotificationCenterTest, CallbackMayResetItsOwnToken) {
    int calls = 0;
    KRObserverToken token;
    token = center.addObserver(kName, nullptr, [&](const KRNotification&) {
        ++calls;
        token.reset();
    });
    int laterCalls = 0;
    auto later = center.addObserver(kName, nullptr, [&](const KRNotification&) { ++laterCalls; });
    center.post(kName, nullptr);
    center.post(kName, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(laterCalls, 2); // the rest of the delivery goes on
}

// The callback destroys the object that holds its own token, so its observation ends from inside
// its own call; the second post reaches nobody.
TEST_F(KRNotificationCenterTest, CallbackMayDestroyTheOwnerOfItsToken) {
    // The usual shape: an object owns the token, and the callback ends the object's life.
    struct Owner {
        KRObserverToken token;
        int calls = 0;
    };
    auto owner = std::make_unique<Owner>();
    // Kept apart from owner because the callback resets owner; the pointer is only used before
    // that.
    int* calls = &owner->calls;
    int callsSeen = 0;
    owner->token = center.addObserver(kName, nullptr, [&](const KRNotification&) {
        callsSeen = ++*calls;
        owner.reset();
    });
    center.post(kName, nullptr);
    center.post(kName, nullptr);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(callsSeen, 1);
}

// remover is registered first and resets victim during the post. victim is then skipped, although
// it was registered when the post began.
TEST_F(KRNotificationCenterTest, ObserverRemovedByAnEarlierCallbackIsNotCalledInTheSamePost) {
    std::vector<std::string> calls;
    KRObserverToken victim;
    auto remover = center.addObserver(kName, nullptr, [&](const KRNotification&) {
        calls.push_back("remover");
        victim.reset();
    });
    victim = center.addObserver(kName, nullptr, [&](const KRNotification&) { calls.push_back("victim"); });
    center.post(kName, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
}

// The guard adds at most one observer. The test checks only that adder runs first in the post that
// adds it; from the next post on, both are called in order.
TEST_F(KRNotificationCenterTest, ObserverAddedByACallbackReceivesLaterPosts) {
    std::vector<std::string> calls;
    std::vector<KRObserverToken> added;
    auto adder = center.addObserver(kName, nullptr, [&](const KRNotification&) {
        calls.push_back("adder");
        if (added.empty()) {
            added.push_back(
                center.addObserver(kName, nullptr, [&](const KRNotification&) { calls.push_back("added"); }));
        }
    });
    center.post(kName, nullptr);
    ASSERT_EQ(added.size(), 1u);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "adder");
    calls.clear();
    center.post(kName, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "added"}));
}

// A post made inside a callback completes before the outer callback goes on.
TEST_F(KRNotificationCenterTest, CallbackMayPostAgain) {
    std::vector<std::string> calls;
    auto outer = center.addObserver(kName, nullptr, [&](const KRNotification&) {
        calls.push_back("outer begin");
        center.post(kOtherName, nullptr);
        calls.push_back("outer end");
    });
    auto inner =
        center.addObserver(kOtherName, nullptr, [&](const KRNotification&) { calls.push_back("inner"); });
    center.post(kName, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer begin", "inner", "outer end"}));
}

// hasObservers(name, object) tells whether a post with that name and object would reach someone.
// An &a observer counts only for &a; a nullptr observer counts for every object. With only the &a
// observer, nullptr gives false.
TEST_F(KRNotificationCenterTest, HasObserversAnswersForNameAndObject) {
    int a = 0, b = 0;
    EXPECT_FALSE(center.hasObservers(kName, &a));
    auto onlyA = center.addObserver(kName, &a, [](const KRNotification&) {});
    EXPECT_TRUE(center.hasObservers(kName, &a));
    EXPECT_FALSE(center.hasObservers(kName, &b));
    EXPECT_FALSE(center.hasObservers(kName, nullptr));
    EXPECT_FALSE(center.hasObservers(kOtherName, &a));
    {
        auto any = center.addObserver(kName, nullptr, [](const KRNotification&) {});
        EXPECT_TRUE(center.hasObservers(kName, &b));
        EXPECT_TRUE(center.hasObservers(kName, nullptr));
    }
    EXPECT_FALSE(center.hasObservers(kName, &b));
    onlyA.reset();
    EXPECT_FALSE(center.hasObservers(kName, &a));
}

// Each call returns the same centre. The name belongs only to this test, because the default
// centre is shared by the whole process.
TEST(KRNotificationCenterDefaultTest, IsOneProcessWideCentre) {
    KRNotificationCenter& center = KRNotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &KRNotificationCenter::defaultCenter());
    int calls = 0;
    auto token = center.addObserver("KRNotificationCenterDefaultTest", nullptr,
                                    [&](const KRNotification&) { ++calls; });
    KRNotificationCenter::defaultCenter().post("KRNotificationCenterDefaultTest", nullptr);
    EXPECT_EQ(calls, 1);
}

// Posters on several threads while other threads keep adding and removing observers. Besides not
// crashing (the sanitizers watch for races), a callback must never run after its token's reset returned,
// and reset must wait for a call in progress on another thread.
TEST_F(KRNotificationCenterTest, ConcurrentPostingAndObserverChurn) {
    // Shared between the churner and the callback's copy, so it stays alive after the token is
    // gone. calls counts finished calls, inside counts calls in progress.
    struct State {
        std::atomic<int> calls{0};
        std::atomic<int> inside{0};
    };
    // Set once the churners are done, to end the posters.
    std::atomic<bool> stop{false};
    // Counts resets that returned while a call was still in progress.
    std::atomic<int> resetWhileInside{0};
    std::atomic<int> totalObservations{0};
    // One list per churner, so each thread writes only its own vector and needs no lock.
    std::vector<std::pair<std::shared_ptr<State>, int>> finished[2]; // state and its call count at reset

    std::vector<std::thread> posters;
    for (int p = 0; p < 2; ++p) {
        posters.emplace_back([&, p] {
            // Poster 1 posts with the address of its own local and poster 0 with nullptr; the
            // observers, registered with nullptr, hear both.
            int object = p;
            while (!stop.load()) {
                // The value carries the poster's index and lets the callback check that userInfo
                // arrives.
                center.post(kName, p == 0 ? nullptr : &object, {{"value", p}});
                // Extra traffic on a name that nothing here observes.
                center.post(kOtherName, nullptr);
            }
        });
    }
    std::vector<std::thread> churners;
    for (int c = 0; c < 2; ++c) {
        churners.emplace_back([&, c] {
            // 300 observations per churner, each added and then removed.
            for (int i = 0; i < 300; ++i) {
                auto state = std::make_shared<State>();
                KRObserverToken token =
                    center.addObserver(kName, nullptr, [state](const KRNotification& notification) {
                        state->inside.fetch_add(1);
                        EXPECT_NE(notification.userInfo.get<int>("value"), nullptr);
                        std::this_thread::yield();
                        state->calls.fetch_add(1);
                        state->inside.fetch_sub(1);
                    });
                // Let some posts reach it before it goes.
                for (int spin = 0; spin < 50 && state->calls.load() == 0; ++spin)
                    std::this_thread::yield();
                // Even rounds end the observation with reset, odd rounds by destroying a moved-to
                // token, so both paths are tested.
                if (i % 2 == 0) {
                    token.reset();
                } else {
                    KRObserverToken gone = std::move(token);
                } // destroyed here
                // Once removal has returned, no call may still be inside the callback.
                if (state->inside.load() != 0) resetWhileInside.fetch_add(1);
                // Snapshot of calls when removal returned; it is compared at the end, after the
                // posters have stopped.
                finished[c].emplace_back(state, state->calls.load());
                totalObservations.fetch_add(state->calls.load());
            }
        });
    }
    for (auto& thread : churners)
        thread.join();
    // Keep posting a little longer so that a late call would be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The posters stop only now, after the extra 20 ms of posting.
    stop.store(true);
    for (auto& thread : posters)
        thread.join();

    // Zero means every removal waited for a call that was still running.
    EXPECT_EQ(resetWhileInside.load(), 0);
    for (const auto& list : finished) {
        for (const auto& [state, callsAtReset] : list) {
            // A larger count now would mean a call started after removal returned.
            ASSERT_EQ(state->calls.load(), callsAtReset) << "a callback ran after its token was reset";
        }
    }
    // Proves that the posts actually reached some observers, so the checks above had something to
    // test.
    EXPECT_GT(totalObservations.load(), 0) << "the posters never reached an observer";
    // Every token is gone, so nothing may still be registered.
    EXPECT_FALSE(center.hasObservers(kName, nullptr));
}

// reset on one thread while the callback is running on another returns only after the callback ended.
TEST_F(KRNotificationCenterTest, ResetWaitsForACallInProgressOnAnotherThread) {
    // entered: the callback has started. release: the main thread is about to reset. finished: the
    // callback is done.
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    auto token = center.addObserver(kName, nullptr, [&](const KRNotification&) {
        entered.store(true);
        while (!release.load())
            std::this_thread::yield();
        // Keeps the callback running after release, so reset begins while the call is still in
        // progress; if reset did not wait, finished would still be false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished.store(true);
    });
    std::thread poster([&] { center.post(kName, nullptr); });
    while (!entered.load())
        std::this_thread::yield();
    release.store(true);
    // Runs on the main thread while the poster thread is inside the callback.
    token.reset();
    EXPECT_TRUE(finished.load()) << "reset returned while the callback was still running";
    poster.join();
}

} // namespace
