/*
 * Tests a list that keeps equal neighbouring values as one run, a node holding a value and a
 * count, by checking its runs, count, lookups and invariants after inserts, removals and
 * replacements. runsOf walks the list one run at a time through nodeAtIndex, which takes an index
 * by reference and leaves it as the offset inside the node it finds. The death tests check that
 * positions past the end stop with a precondition message. A seeded random test replays edits on a
 * std::vector as well and compares every element and the first index of each value after each
 * step.
 */
#include "document/KRCompressingTreeList.h"

#include "KRTestSeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kr {
namespace {

// The runs of a list, in order, as (value, count) pairs.
template <typename T>
std::vector<std::pair<T, uint32_t>> runsOf(const KRCompressingTreeList<T>& list) {
    std::vector<std::pair<T, uint32_t>> runs;
    using Node = typename KRCompressingTreeList<T>::Node;
    // nodeAtIndex turns offset into the offset inside the run, so adding count minus offset jumps
    // to the next run's first index: for runs A3 B2, index goes 0, 3, 5 and the loop ends.
    for (uint32_t index = 0; index < list.count();) {
        uint32_t offset = index;
        Node* node = list.nodeAtIndex(offset);
        runs.emplace_back(node->value, node->count);
        index += node->count - offset;
    }
    return runs;
}

using Runs = std::vector<std::pair<char, uint32_t>>;

TEST(KRCompressingTreeList, AddingEqualValuesMakesRuns) {
    KRCompressingTreeList<char> list;
    for (char c : std::string("AAABB"))
        list.addObject(c);
    EXPECT_EQ(runsOf(list), (Runs{{'A', 3}, {'B', 2}}));
    EXPECT_EQ(list.count(), 5u);
    EXPECT_EQ(list.checkInvariants(), "");
}

TEST(KRCompressingTreeList, InsertingInsideARunSplitsItAndRemovingMergesBack) {
    KRCompressingTreeList<char> list;
    // KRRange{0, 3} inserts three copies at index 0, which the list stores as the single run A3.
    list.insertObject('A', KRRange{0, 3});
    // Index 1 falls inside the A run, so it is cut into A1 and A2 around the new B.
    list.insertObject('B', 1u);
    EXPECT_EQ(runsOf(list), (Runs{{'A', 1}, {'B', 1}, {'A', 2}}));
    // Removing the only B leaves A1 and A2 adjacent, and equal neighbours are merged into A3.
    list.removeObjectAtIndex(1);
    EXPECT_EQ(runsOf(list), (Runs{{'A', 3}}));
    EXPECT_EQ(list.checkInvariants(), "");
}

TEST(KRCompressingTreeList, InsertingAtARunBoundaryExtendsTheEqualNeighbour) {
    KRCompressingTreeList<char> list;
    list.insertObject('A', KRRange{0, 3});
    list.insertObject('B', KRRange{3, 2});
    list.insertObject('A', 3u); // the start of the B run: the A run before it grows
    EXPECT_EQ(runsOf(list), (Runs{{'A', 4}, {'B', 2}}));
    list.insertObject('B', 6u); // the end of the list: the last run grows
    EXPECT_EQ(runsOf(list), (Runs{{'A', 4}, {'B', 3}}));
    list.insertObject('C', 7u); // past the last run
    EXPECT_EQ(runsOf(list), (Runs{{'A', 4}, {'B', 3}, {'C', 1}}));
}

TEST(KRCompressingTreeList, LookupsOutsideTheListAnswerNone) {
    KRCompressingTreeList<char> list;
    // An empty list answers nullopt, and so does index 3 on a list of 3, unlike nodeAtIndex, which
    // accepts the count.
    EXPECT_EQ(list.objectAtIndex(0), std::nullopt);
    list.insertObject('A', KRRange{0, 3});
    EXPECT_EQ(list.objectAtIndex(2), 'A');
    EXPECT_EQ(list.objectAtIndex(3), std::nullopt);
    // An absent value gives KRNotFound; a present one gives its first index.
    EXPECT_EQ(list.indexOfObject('Z'), KRNotFound);
    EXPECT_EQ(list.indexOfObject('A'), 0u);
}

TEST(KRCompressingTreeList, NodeAtTheCountIsTheLastRunWithItsCountAsOffset) {
    KRCompressingTreeList<char> list;
    list.insertObject('A', KRRange{0, 3});
    list.insertObject('B', KRRange{3, 2});
    // A covers indexes 0 to 2 and B covers 3 and 4, so index 5 lands in B with offset 5 - 3 = 2.
    uint32_t index = 5;
    auto* node = list.nodeAtIndex(index);
    EXPECT_EQ(node->value, 'B');
    EXPECT_EQ(index, 2u);
}

TEST(KRCompressingTreeList, RemovingAcrossRunsMergesEqualNeighbours) {
    KRCompressingTreeList<char> list;
    for (char c : std::string("AABBBCCAA"))
        list.addObject(c);
    // {2, 5} removes indexes 2 to 6, leaving AA and AA side by side, merged into A4.
    list.removeObjectsInRange({2, 5}); // BBBCC
    EXPECT_EQ(runsOf(list), (Runs{{'A', 4}}));
    // Replacing indexes 1 and 2 of AAAA with C splits the A run into A1, C2, A1.
    list.replaceObjectsInRange({1, 2}, 'C');
    EXPECT_EQ(runsOf(list), (Runs{{'A', 1}, {'C', 2}, {'A', 1}}));
    // Index 1 becomes A again and joins the first run, which grows to A2.
    list.replaceObjectAtIndex(1, 'A');
    EXPECT_EQ(runsOf(list), (Runs{{'A', 2}, {'C', 1}, {'A', 1}}));
    list.removeAllObjects();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.root(), nullptr);
}

TEST(KRCompressingTreeList, ZeroCountsChangeNothing) {
    KRCompressingTreeList<char> list;
    // A zero count adds no node, and removing zero items at index 2, the count, is allowed and
    // changes nothing.
    list.insertObject('A', KRRange{0, 0});
    EXPECT_EQ(list.count(), 0u);
    list.insertObject('A', KRRange{0, 2});
    list.removeObjectsInRange({2, 0});
    EXPECT_EQ(runsOf(list), (Runs{{'A', 2}}));
}

TEST(KRCompressingTreeList, DefaultEqualityComparesPointeesAndABlockCanCompareIdentity) {
    auto a = std::make_shared<std::string>("x");
    auto b = std::make_shared<std::string>("x");

    // Without a block, the two pointers to equal strings count as equal and form one run of 2.
    KRCompressingTreeList<std::shared_ptr<std::string>> byValue;
    byValue.addObject(a);
    byValue.addObject(b);
    EXPECT_EQ(runsOf(byValue).size(), 1u);

    // With an identity block, a, b, b give the runs a1 and b2, and b is first found at index 1.
    KRCompressingTreeList<std::shared_ptr<std::string>> byIdentity(
        [](const auto& x, const auto& y) { return x == y; });
    byIdentity.addObject(a);
    byIdentity.addObject(b);
    byIdentity.addObject(b);
    EXPECT_EQ(runsOf(byIdentity).size(), 2u);
    EXPECT_EQ(byIdentity.indexOfObject(b), 1u);
}

TEST(KRCompressingTreeList, DescriptionShowsColoursAndChildren) {
    KRCompressingTreeList<int> list;
    for (int value : {1, 2, 3})
        list.addObject(value);
    // Adding 1, 2, 3 in order gives a black root holding 2 with red children 1 and 3, each child
    // line indented two spaces after L: or R:.
    std::string text = list.description();
    EXPECT_NE(text.find("BLACK <KRCompressingTreeListNode totalCount:3, count:1, value: 2>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  L: RED <KRCompressingTreeListNode totalCount:1, count:1, value: 1>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  R: RED <KRCompressingTreeListNode totalCount:1, count:1, value: 3>"),
              std::string::npos)
        << text;
}

TEST(KRCompressingTreeListDeathTest, PositionsPastTheEndStop) {
    KRCompressingTreeList<char> list;
    list.insertObject('A', KRRange{0, 3});
    // Index 4 is past the count of 3; {2, 2} starts inside the list but ends at 4.
    EXPECT_DEATH(list.insertObject('B', 4u), "Invalid parameter not satisfying: index <= \\[self count\\]");
    EXPECT_DEATH(list.removeObjectsInRange({4, 1}),
                 "Invalid parameter not satisfying: index <= \\[self count\\]");
    EXPECT_DEATH(list.removeObjectsInRange({2, 2}),
                 "Invalid parameter not satisfying: index \\+ count <= \\[self count\\]");
}

// Thousands of random edits against a std::vector, checked after every step.
TEST(KRCompressingTreeList, RandomEditsMatchAPlainVector) {
    for (uint64_t seed : test::KRTestSeeds({1, 2, 3, 4, 5, 6, 7, 8})) {
        // The trace puts the seed into every failure message of this pass.
        SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
        std::mt19937 random(seed);
        // below(n) gives 0 to n - 1, and 0 when n is 0, which avoids a modulo by zero.
        auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
        KRCompressingTreeList<int> list;
        std::vector<int> model;
        for (int step = 0; step < 1500; ++step) {
            // Only three values, so equal neighbours are frequent and merges are exercised often.
            const int value = static_cast<int>(below(3));
            const uint32_t size = static_cast<uint32_t>(model.size());
            // Cases 0 and 1 both insert, so half of the steps insert and the list tends to grow.
            switch (below(4)) {
            case 0:
            case 1: {
                // index may equal size, which appends; n runs from 0 to 5.
                uint32_t index = below(size + 1), n = below(6);
                list.insertObject(value, KRRange{index, n});
                model.insert(model.begin() + index, n, value);
                break;
            }
            case 2: {
                // n is capped by size - index so the range stays in the list: for size 4 and index
                // 4, n is always 0.
                uint32_t index = below(size + 1), n = below(size - index + 1);
                list.removeObjectsInRange({index, n});
                model.erase(model.begin() + index, model.begin() + index + n);
                break;
            }
            default: {
                uint32_t index = below(size + 1), n = below(size - index + 1);
                list.replaceObjectsInRange({index, n}, value);
                std::fill(model.begin() + index, model.begin() + index + n, value);
                break;
            }
            }
            // Invariants are checked before the contents so a broken tree is reported first.
            ASSERT_EQ(list.checkInvariants(), "") << "step " << step;
            ASSERT_EQ(list.count(), model.size()) << "step " << step;
            for (uint32_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(list.objectAtIndex(i), model[i]) << "step " << step;
            // Each value 0 to 2 is probed, comparing indexOfObject with the first match std::find
            // gives, or KRNotFound.
            for (int probe = 0; probe < 3; ++probe) {
                auto found = std::find(model.begin(), model.end(), probe);
                uint32_t expected =
                    found == model.end() ? KRNotFound : static_cast<uint32_t>(found - model.begin());
                ASSERT_EQ(list.indexOfObject(probe), expected) << "step " << step;
            }
        }
    }
}

} // namespace
} // namespace kr
