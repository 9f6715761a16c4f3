// The compact store of highlighted lines and end stacks against plain vectors, through random insertions,
// removals and replacements, with its chunks checked after every step. Replay a failing case with
// QUILLOMAT_SEED=<seed>.

#include "syntax/KRScopeTree.h"
#include "syntax/KRScopedLineStore.h"

#include "KRTestSeeds.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kr {
namespace {

using Segments = std::vector<std::pair<uint32_t, KRScopeTreeNode*>>;

// Flattens a line into (length, node) pairs in order, so a stored line can be compared with the
// model by plain vector equality.
Segments segmentsOf(const KRScopedLine& line) {
    Segments segments;
    for (const KRScopedLineSegment& segment : line.lineSegments())
        segments.emplace_back(segment.length, segment.scopeTreeNode);
    return segments;
}

// Builds a line by appending the segments in the given order and hands it over as a shared const
// line, the form the store accepts.
std::shared_ptr<const KRScopedLine> lineOf(const Segments& segments) {
    auto line = std::make_shared<KRScopedLine>();
    for (const auto& [length, node] : segments)
        line->addSegmentWithLength(length, node);
    return line;
}

// The fixture gives every test one scope tree with 300 distinct nodes and 400 distinct parser
// stacks to store.
class KRScopedLineStoreTest : public ::testing::Test {
protected:
    KRScopeTree tree;
    std::vector<KRScopeTreeNode*> nodes;
    // More distinct stacks than a chunk's byte-sized index could number without letting unused ones go.
    std::vector<KRSyntaxParserStack::Ref> stacks;

    // Every node is a direct child of the tree's root, named scope0 to scope299, so each one is a
    // separate object.
    void SetUp() override {
        // More nodes than one byte can number, so that node indexes take two bytes as well.
        for (int n = 0; n < 300; ++n)
            nodes.push_back(tree.rootNode()->subnodeWithScopePart("scope" + std::to_string(n)));
        // Every stack is its own push onto the same initial stack, so stacks differ only by
        // identity and a mixed-up index shows as an inequality.
        const KRSyntaxParserStack::Ref root = KRSyntaxParserStackEntry::initialStack(nullptr);
        for (int n = 0; n < 400; ++n)
            stacks.push_back(root->push(std::make_shared<const KRSyntaxParserStackEntry>(nullptr)));
    }
};

TEST_F(KRScopedLineStoreTest, AnEmptyLineIsALineAndNoLineIsNone) {
    KRScopedLineStore store;
    store.insertEmpty(0, 3);
    store.replaceAtIndex(1, std::make_shared<KRScopedLine>());
    store.replaceAtIndex(2, lineOf({{70000, nodes[299]}, {1, nodes[0]}}));
    EXPECT_FALSE(store.hasLineAtIndex(0));
    EXPECT_EQ(store.lineAtIndex(0), nullptr);
    ASSERT_TRUE(store.hasLineAtIndex(1));
    EXPECT_TRUE(store.lineAtIndex(1)->lineSegments().empty());
    const Segments expected = {{70000, nodes[299]}, {1, nodes[0]}};
    EXPECT_EQ(segmentsOf(*store.lineAtIndex(2)), expected) << "long lengths and late nodes come back";
    // The store holds only indexes 0 to 2, so index 3 must answer nullptr rather than fail.
    EXPECT_EQ(store.lineAtIndex(3), nullptr) << "past the end";
    store.replaceAtIndex(2, nullptr);
    EXPECT_EQ(store.lineAtIndex(2), nullptr);
    EXPECT_EQ(store.checkInvariants(), "");
}

TEST_F(KRScopedLineStoreTest, ALineAskedForAgainIsTheSameObjectUntilItChangesOrMoves) {
    KRScopedLineStore store;
    store.insertEmpty(0, 1000);
    store.replaceAtIndex(500, lineOf({{4, nodes[1]}}));
    const auto first = store.lineAtIndex(500);
    EXPECT_EQ(store.lineAtIndex(500), first);
    store.insertEmpty(10, 2);
    EXPECT_EQ(store.lineAtIndex(502), first) << "it moved with the insertion";
    store.removeAtIndex(0);
    EXPECT_EQ(store.lineAtIndex(501), first) << "it moved with the removal";
    const auto replacement = lineOf({{5, nodes[2]}});
    store.replaceAtIndex(501, replacement);
    EXPECT_EQ(store.lineAtIndex(501), replacement);
    store.removeAtIndex(501);
    // After the removal, index 501 holds the former index 502, which was never stored, so any
    // object cached for the removed line must not come back.
    EXPECT_NE(store.lineAtIndex(501), replacement) << "a removed line is not answered for its successor";
    EXPECT_EQ(store.checkInvariants(), "");
}

// Each seed drives 1500 random steps against a model of optional segment lists and a parallel
// model of stacks. After every step the count and invariants are checked and two lines and one
// copy are compared.
TEST_F(KRScopedLineStoreTest, RandomEditsMatchAPlainVector) {
    for (uint64_t seed : test::KRTestSeeds({1, 2, 3})) {
        SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
        std::mt19937 random(static_cast<uint32_t>(seed));
        // Returns 0 when n is 0 instead of taking a remainder by zero.
        const auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
        KRScopedLineStore store;
        std::vector<std::optional<Segments>> model;
        std::vector<KRSyntaxParserStack::Ref> stackModel;
        // Nodes and stacks come from a window that moves, so chunks keep meeting new ones and must compact.
        uint32_t window = 0;
        for (int step = 0; step < 1500; ++step) {
            const uint32_t size = static_cast<uint32_t>(model.size());
            // Out of ten draws, one inserts, two remove, one clears a line, two set a stack, and
            // the remaining four store a line.
            switch (below(10)) {
            case 0: {
                // The index may equal the size, so inserts also append. One insert in four adds a
                // run of 0 to 149 lines, which can mean no lines at all, and the rest add a single
                // line.
                const uint32_t index = below(size + 1), count = below(4) == 0 ? below(150) : 1;
                store.insertEmpty(index, count);
                model.insert(model.begin() + index, count, std::nullopt);
                stackModel.insert(stackModel.begin() + index, count, nullptr);
                break;
            }
            case 1:
            case 2:
                if (size > 0) {
                    const uint32_t index = below(size);
                    store.removeAtIndex(index);
                    model.erase(model.begin() + index);
                    stackModel.erase(stackModel.begin() + index);
                }
                break;
            case 3:
                if (size > 0) {
                    const uint32_t index = below(size);
                    store.replaceAtIndex(index, nullptr);
                    model[index].reset();
                }
                break;
            case 4:
            case 5:
                if (size > 0) {
                    const uint32_t index = below(size);
                    // One stack in eight is nullptr. The rest come from the 40 stacks starting at
                    // the window, wrapping around the 400.
                    const auto stack = below(8) == 0 ? nullptr : stacks[(window + below(40)) % stacks.size()];
                    store.replaceStackAtIndex(index, stack);
                    stackModel[index] = stack;
                }
                break;
            default:
                if (size > 0) {
                    const uint32_t index = below(size);
                    Segments segments;
                    // A line gets 0 to 11 segments. Lengths are 1 to 100 or 1 to 5000 with even
                    // odds, and nodes are drawn from 20 starting at the window modulo 300.
                    for (uint32_t n = below(12); n > 0; --n)
                        segments.emplace_back(1 + below(below(2) ? 100 : 5000),
                                              nodes[(window + below(20)) % nodes.size()]);
                    // One line store in fifty moves the window by 7, so the nodes and stacks in
                    // use drift over the run.
                    if (below(50) == 0) window += 7;
                    store.replaceAtIndex(index, lineOf(segments));
                    model[index] = segments;
                }
            }
            ASSERT_EQ(store.count(), model.size());
            // checkInvariants answers an empty string when the store is consistent and a
            // description of the first problem otherwise.
            ASSERT_EQ(store.checkInvariants(), "") << "step " << step;
            if (model.empty()) continue;
            // Readers: one line through the small cache of objects, one decoded.
            for (const uint32_t index : {below(uint32_t(model.size())), below(uint32_t(model.size()))}) {
                const auto line = store.lineAtIndex(index);
                ASSERT_EQ(line != nullptr, model[index].has_value()) << "step " << step << " line " << index;
                if (line) {
                    ASSERT_EQ(segmentsOf(*line), *model[index]) << "step " << step;
                }
                ASSERT_EQ(store.stackAtIndex(index), stackModel[index])
                    << "step " << step << " line " << index;
            }
            KRScopedLine copy;
            const uint32_t index = below(uint32_t(model.size()));
            // copyLineAtIndex reports whether a line exists at the index, whether or not the copy
            // is inspected.
            ASSERT_EQ(store.copyLineAtIndex(index, copy), model[index].has_value());
        }
        // After the last step, every index is checked: the copied segments where a line exists,
        // and the stack everywhere.
        for (uint32_t index = 0; index < model.size(); ++index) {
            KRScopedLine copy;
            ASSERT_EQ(store.copyLineAtIndex(index, copy), model[index].has_value()) << index;
            if (model[index]) {
                EXPECT_EQ(segmentsOf(copy), *model[index]) << index;
            }
            EXPECT_EQ(store.stackAtIndex(index), stackModel[index]) << index;
        }
        // An index equal to the count is past the end and has no stack.
        EXPECT_EQ(store.stackAtIndex(uint32_t(model.size())), nullptr) << "past the end";
    }
}

// Steps of the table below. Lines stores a line made from the step's number at every index of [index,
// index + count); Remove takes count lines away at index one by one.
enum class Step { Insert, Remove, Lines, NoLine, Stack, NoStack };
// One scripted operation. Index is the first line it touches, and count defaults to 1.
struct StoreStep {
    Step step;
    uint32_t index;
    uint32_t count = 1;
};
// A named script of steps, replayed from an empty store.
struct StoreCase {
    const char* name;
    std::vector<StoreStep> steps;
};

// Lines nothing was stored into yet keep only their count, in chunks of any length; storing into them, and
// inserting and removing lines around them, must answer what a plain vector of lines and stacks answers.
TEST_F(KRScopedLineStoreTest, BareAndFilledChunksSplitAndJoinAsAPlainVectorWould) {
    // The cases are written in terms of the store's chunk size, so they land on chunk boundaries
    // whatever that size is.
    constexpr uint32_t K = KRScopedLineStore::kChunkLines;
    const std::vector<StoreCase> cases = {
        {"a line and a stack in the middle of a long bare run",
         {{Step::Insert, 0, 10000},
          {Step::Lines, 5000},
          {Step::Stack, 5001},
          {Step::Lines, 4999},
          {Step::Stack, 5000 + 2 * K},
          {Step::Lines, 9999},
          {Step::Lines, 0}}},
        {"the last lines of a bare run, its rest too short for a run of its own",
         {{Step::Insert, 0, K + K / 2},
          {Step::Lines, K + K / 2 - 1},
          {Step::Stack, K - 1},
          {Step::Lines, 0}}},
        {"a few bare lines between filled chunks go into one of them",
         {{Step::Insert, 0, 3 * K + 8},
          {Step::Lines, 0},
          {Step::Lines, 3 * K + 7},
          {Step::Lines, K + 6},
          {Step::Remove, 2 * K + 2, K - 4},
          {Step::Lines, 2 * K + 1},
          {Step::Stack, 2 * K + 3}}},
        {"many empty lines inserted into a filled chunk, then removed across its parts",
         {{Step::Insert, 0, K + K / 2},
          {Step::Lines, 0, K + K / 2},
          {Step::Insert, K / 2, 500},
          {Step::Lines, 300},
          {Step::Stack, K / 2 + 1},
          {Step::Remove, K / 2 - 3, 510},
          {Step::Lines, K / 2 - 4, 4}}},
        {"many empty lines inserted at the start and the end of a filled chunk",
         {{Step::Insert, 0, 10},
          {Step::Lines, 0, 10},
          {Step::Insert, 0, 2 * K},
          {Step::Insert, 2 * K + 10, 3 * K},
          {Step::Insert, 5 * K + 10, 3},
          {Step::Lines, 2 * K + 9, 2},
          {Step::Lines, 5 * K + 12}}},
        {"a few lines inserted at a filled chunk's start join the bare run before it",
         {{Step::Insert, 0, 5 * K},
          {Step::Lines, 3 * K + 2},
          {Step::Insert, 3 * K, 5},
          {Step::Lines, 3 * K + 4},
          {Step::Stack, 3 * K + 5},
          {Step::Insert, 0, 1}}},
        {"a few lines inserted at the end after a filled chunk",
         {{Step::Insert, 0, 2 * K},
          {Step::Lines, 2 * K - 1},
          {Step::Insert, 2 * K, 3},
          {Step::Lines, 2 * K + 2}}},
        {"removing a filled chunk's lines joins the bare runs around it",
         {{Step::Insert, 0, 1000},
          {Step::Lines, 500},
          {Step::Remove, 7 * K, K},
          {Step::Lines, 7 * K - 1},
          {Step::Insert, 7 * K, 2 * K}}},
        {"removing a bare run lets the filled chunks around it meet and merge",
         {{Step::Insert, 0, 1000},
          {Step::Lines, 0, 20},
          {Step::Lines, 990},
          {Step::Remove, 10, 978},
          {Step::Remove, 5, 5},
          {Step::Lines, 1, 10}}},
        {"lines and stacks taken back out of a filled chunk",
         {{Step::Insert, 0, 300},
          {Step::Lines, 100},
          {Step::Stack, 101},
          {Step::NoLine, 100},
          {Step::NoStack, 101},
          {Step::NoLine, 5},
          {Step::NoStack, 299}}},
    };
    // Each case starts from an empty store and empty models, and its name is attached to every
    // failure.
    for (const StoreCase& storeCase : cases) {
        SCOPED_TRACE(storeCase.name);
        KRScopedLineStore store;
        std::vector<std::optional<Segments>> model;
        std::vector<KRSyntaxParserStack::Ref> stackModel;
        for (size_t number = 0; number < storeCase.steps.size(); ++number) {
            const StoreStep& step = storeCase.steps[number];
            const uint32_t index = step.index;
            // Guards the script rather than the store. Insert may start at the end, while every
            // other step needs index + count within the current size.
            ASSERT_LE(index + (step.step == Step::Insert ? 0 : step.count), model.size())
                << "the case itself";
            switch (step.step) {
            case Step::Insert:
                store.insertEmpty(index, step.count);
                model.insert(model.begin() + index, step.count, std::nullopt);
                stackModel.insert(stackModel.begin() + index, step.count, nullptr);
                break;
            case Step::Remove:
                for (uint32_t n = 0; n < step.count; ++n) {
                    store.removeAtIndex(index);
                    model.erase(model.begin() + index);
                    stackModel.erase(stackModel.begin() + index);
                }
                break;
            case Step::Lines:
                for (uint32_t at = index; at < index + step.count; ++at) {
                    // The first segment's length and node come from the step number and the
                    // second's from the index, so every step writes lines that differ from earlier
                    // ones. nodes[number] and stacks[number] limit a case to 300 steps.
                    const Segments segments = {{uint32_t(number + 1), nodes[number]},
                                               {1 + at % 200, nodes[at % 300]}};
                    store.replaceAtIndex(at, lineOf(segments));
                    model[at] = segments;
                }
                break;
            case Step::NoLine:
                store.replaceAtIndex(index, nullptr);
                model[index].reset();
                break;
            case Step::Stack:
                // Each Stack step stores the stack numbered after the step, so a stack left at the
                // wrong index does not match the model.
                store.replaceStackAtIndex(index, stacks[number]);
                stackModel[index] = stacks[number];
                break;
            case Step::NoStack:
                store.replaceStackAtIndex(index, nullptr);
                stackModel[index] = nullptr;
                break;
            }
            ASSERT_EQ(store.checkInvariants(), "") << "step " << number;
            ASSERT_EQ(store.count(), model.size()) << "step " << number;
            // After every step the whole store is compared line by line, not just the touched
            // indexes, to catch damage done by splitting or joining chunks.
            for (uint32_t at = 0; at < model.size(); ++at) {
                KRScopedLine copy;
                ASSERT_EQ(store.copyLineAtIndex(at, copy), model[at].has_value())
                    << "step " << number << " line " << at;
                ASSERT_EQ(store.hasLineAtIndex(at), model[at].has_value())
                    << "step " << number << " line " << at;
                if (model[at]) {
                    ASSERT_EQ(segmentsOf(copy), *model[at]) << "step " << number << " line " << at;
                }
                ASSERT_EQ(store.stackAtIndex(at), stackModel[at]) << "step " << number << " line " << at;
            }
        }
    }
}

// What the store is for on a file just opened: no memory per line until something is stored, and only the
// chunk around a stored line afterwards.
TEST_F(KRScopedLineStoreTest, LinesNothingWasStoredIntoTakeNoMemoryPerLine) {
    // 1,600,000 lines inserted bare must cost under 1000 bytes in total.
    KRScopedLineStore store;
    store.insertEmpty(0, 1'600'000);
    const size_t bare = store.memoryUsage();
    EXPECT_LT(bare, 1000u);
    // Storing nullptr as a line or a stack into bare lines must not make those lines take memory.
    store.replaceAtIndex(3, nullptr);
    store.replaceStackAtIndex(1'000'000, nullptr);
    store.insertEmpty(800'000, 1);
    // After the insert at 800,000 the count is 1,600,001, so this appends 100,000 bare lines at
    // the very end.
    store.insertEmpty(1'600'001, 100'000);
    store.removeAtIndex(0);
    // The measure is an exact match, so any allocation from these steps fails the test.
    EXPECT_EQ(store.memoryUsage(), bare) << "storing none, inserting and removing fill nothing";
    store.replaceAtIndex(800'000, lineOf({{3, nodes[0]}}));
    store.replaceStackAtIndex(1'500'000, stacks[0]);
    EXPECT_LT(store.memoryUsage(), bare + 4000) << "two chunks filled, not the lines around them";
    EXPECT_EQ(store.checkInvariants(), "");
}

} // namespace
} // namespace kr
