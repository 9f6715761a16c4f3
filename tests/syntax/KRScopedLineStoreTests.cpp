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

Segments segmentsOf(const KRScopedLine& line) {
    Segments segments;
    for (const KRScopedLineSegment& segment : line.lineSegments())
        segments.emplace_back(segment.length, segment.scopeTreeNode);
    return segments;
}

std::shared_ptr<const KRScopedLine> lineOf(const Segments& segments) {
    auto line = std::make_shared<KRScopedLine>();
    for (const auto& [length, node] : segments)
        line->addSegmentWithLength(length, node);
    return line;
}

class KRScopedLineStoreTest : public ::testing::Test {
protected:
    KRScopeTree tree;
    std::vector<KRScopeTreeNode*> nodes;
    // More distinct stacks than a chunk's byte-sized index could number without letting unused ones go.
    std::vector<KRSyntaxParserStack::Ref> stacks;

    void SetUp() override {
        // More nodes than one byte can number, so that node indexes take two bytes as well.
        for (int n = 0; n < 300; ++n)
            nodes.push_back(tree.rootNode()->subnodeWithScopePart("scope" + std::to_string(n)));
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
    EXPECT_NE(store.lineAtIndex(501), replacement) << "a removed line is not answered for its successor";
    EXPECT_EQ(store.checkInvariants(), "");
}

TEST_F(KRScopedLineStoreTest, RandomEditsMatchAPlainVector) {
    for (uint64_t seed : test::KRTestSeeds({1, 2, 3})) {
        SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
        std::mt19937 random(static_cast<uint32_t>(seed));
        const auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
        KRScopedLineStore store;
        std::vector<std::optional<Segments>> model;
        std::vector<KRSyntaxParserStack::Ref> stackModel;
        // Nodes and stacks come from a window that moves, so chunks keep meeting new ones and must compact.
        uint32_t window = 0;
        for (int step = 0; step < 1500; ++step) {
            const uint32_t size = static_cast<uint32_t>(model.size());
            switch (below(10)) {
            case 0: {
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
                    const auto stack = below(8) == 0 ? nullptr : stacks[(window + below(40)) % stacks.size()];
                    store.replaceStackAtIndex(index, stack);
                    stackModel[index] = stack;
                }
                break;
            default:
                if (size > 0) {
                    const uint32_t index = below(size);
                    Segments segments;
                    for (uint32_t n = below(12); n > 0; --n)
                        segments.emplace_back(1 + below(below(2) ? 100 : 5000),
                                              nodes[(window + below(20)) % nodes.size()]);
                    if (below(50) == 0) window += 7;
                    store.replaceAtIndex(index, lineOf(segments));
                    model[index] = segments;
                }
            }
            ASSERT_EQ(store.count(), model.size());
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
            ASSERT_EQ(store.copyLineAtIndex(index, copy), model[index].has_value());
        }
        for (uint32_t index = 0; index < model.size(); ++index) {
            KRScopedLine copy;
            ASSERT_EQ(store.copyLineAtIndex(index, copy), model[index].has_value()) << index;
            if (model[index]) {
                EXPECT_EQ(segmentsOf(copy), *model[index]) << index;
            }
            EXPECT_EQ(store.stackAtIndex(index), stackModel[index]) << index;
        }
        EXPECT_EQ(store.stackAtIndex(uint32_t(model.size())), nullptr) << "past the end";
    }
}

} // namespace
} // namespace kr
