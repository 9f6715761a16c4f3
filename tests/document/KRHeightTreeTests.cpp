/*
 * Checks KRHeightTree by its runs, totals and lookups between line indexes and vertical offsets;
 * the tree keeps per-line heights as (height, count) runs over the lines of a KRTextDocument. Most
 * tests use a fixture of 1000 lines at a default of 20, so line i starts at 20 × i until a line is
 * measured. Other tests follow the tree as its document is edited or replaced, and check what it
 * answers with no document. The last test compares it with a plain vector of heights over random
 * edits.
 */
#include "document/KRHeightTree.h"
#include "document/KRTextDocument.h"

#include "KRTestSeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace kr {
namespace {

// Every line ends in a break, so a document given this text has exactly count lines and no empty
// line after the last break.
std::u16string linesOfText(uint32_t count) {
    std::u16string text;
    for (uint32_t i = 0; i < count; ++i)
        text += u"line\n";
    return text;
}

// The runs of the tree, in order, as (height, count) pairs.
std::vector<std::pair<float, uint32_t>> runsOf(const KRHeightTree& tree) {
    std::vector<std::pair<float, uint32_t>> runs;
    // nodeAtIndex takes the index by reference and leaves in it the index's place within the
    // returned node. Subtracting that from the node's count steps to the first index of the next
    // run: index 0 in a run of 10 advances to 10.
    for (uint32_t index = 0; index < tree.count();) {
        uint32_t offset = index;
        KRHeightTreeNode* node = tree.nodeAtIndex(offset);
        runs.emplace_back(node->height, node->count);
        index += node->count - offset;
    }
    return runs;
}

using Runs = std::vector<std::pair<float, uint32_t>>;

class KRHeightTreeThousandLines : public ::testing::Test {
protected:
    // The tree member is built with the fixture, before SetUp runs, so it already follows the
    // document when setText adds the 1000 lines.
    void SetUp() override { document.setText(linesOfText(1000)); }
    KRTextDocument document;
    KRHeightTree tree{&document, 20};
};

TEST_F(KRHeightTreeThousandLines, StartsAsOneRunOfTheDefaultHeight) {
    EXPECT_EQ(runsOf(tree), (Runs{{20, 1000}}));
    EXPECT_EQ(tree.totalHeight(), 20000);
    float y = 1234.5f;
    EXPECT_EQ(tree.lineIndexAtYOffset(y), 61u);
    EXPECT_EQ(y, -14.5f);
}

TEST_F(KRHeightTreeThousandLines, SettingOneLineSplitsTheRunAndSettingItBackMerges) {
    tree.setHeight(40, 10);
    EXPECT_EQ(runsOf(tree), (Runs{{20, 10}, {40, 1}, {20, 989}}));
    EXPECT_EQ(tree.yOffsetOfLineAtIndex(11), 240);
    EXPECT_EQ(tree.heightOfLineAtIndex(10), 40);
    EXPECT_EQ(tree.totalHeight(), 20020);
    float y = 205;
    EXPECT_EQ(tree.lineIndexAtYOffset(y), 10u);
    EXPECT_EQ(y, -5);
    tree.setHeight(20, 10);
    EXPECT_EQ(runsOf(tree), (Runs{{20, 1000}}));
    tree.setHeight(99, 1000); // past the end: ignored
    EXPECT_EQ(tree.count(), 1000u);
    EXPECT_EQ(tree.checkInvariants(), "");
}

TEST_F(KRHeightTreeThousandLines, PositionsOutsideTheDocument) {
    struct Case {
        float y;
        uint32_t line;
        float offset;
    };
    for (Case c : {Case{20000, 1000, 0}, Case{20000.5f, 1000, 0}, Case{-3, 0, 0}, Case{0, 0, 0}}) {
        float y = c.y;
        EXPECT_EQ(tree.lineIndexAtYOffset(y), c.line) << c.y;
        EXPECT_EQ(y, c.offset) << c.y;
    }
    // Indexes at or past the count are clamped to the total height.
    EXPECT_EQ(tree.yOffsetOfLineAtIndex(1000), 20000);
    EXPECT_EQ(tree.yOffsetOfLineAtIndex(5000), 20000);
}

TEST_F(KRHeightTreeThousandLines, ChangingTheDefaultChangesEveryRunOfTheOldDefault) {
    tree.setHeight(40, 10);
    tree.setHeight(20, 500); // measured, but equal to the default: it follows the default too
    tree.setDefaultLineHeight(22);
    EXPECT_EQ(runsOf(tree), (Runs{{22, 10}, {40, 1}, {22, 989}}));
    EXPECT_EQ(tree.totalHeight(), 22 * 999 + 40);
    EXPECT_EQ(tree.checkInvariants(), "");
}

TEST_F(KRHeightTreeThousandLines, FollowsLinesInsertedAndRemovedThroughTheDocument) {
    tree.setHeight(40, 2);
    document.insertString(u"new\n", document.locationOfDocumentLine(document.documentLineAtIndex(1).get()));
    EXPECT_EQ(tree.count(), 1001u);
    EXPECT_EQ(tree.heightOfLineAtIndex(1), 20); // the new line, at the default until measured
    EXPECT_EQ(tree.heightOfLineAtIndex(3), 40); // the measured line moved down with its text
    // Remove lines 2 to 4 (0-based 1..3) in one edit.
    uint32_t from = document.locationOfDocumentLine(document.documentLineAtIndex(1).get());
    uint32_t to = document.locationOfDocumentLine(document.documentLineAtIndex(4).get());
    document.deleteCharactersInRange({from, to - from});
    EXPECT_EQ(tree.count(), 998u);
    EXPECT_EQ(runsOf(tree), (Runs{{20, 998}}));
    // Replacing all the text rebuilds the tree for the two new lines, at the default.
    document.setText(u"a\nb");
    EXPECT_EQ(runsOf(tree), (Runs{{20, 2}}));
    EXPECT_EQ(tree.checkInvariants(), "");
}

TEST(KRHeightTree, WithoutADocumentItIsEmptyAndAnswersZero) {
    KRHeightTree tree(nullptr, 17);
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_EQ(tree.totalHeight(), 0);
    float y = 0;
    EXPECT_EQ(tree.lineIndexAtYOffset(y), 0u);
    EXPECT_EQ(tree.yOffsetOfLineAtIndex(3), 0);
    EXPECT_EQ(tree.heightOfLineAtIndex(0), 0);
}

TEST(KRHeightTree, StopsFollowingADocumentThatIsReplaced) {
    KRTextDocument first, second;
    first.setText(u"a\nb\nc");
    second.setText(u"x");
    KRHeightTree tree(&first, 10);
    // After setDocument the count comes from the second document, and edits to the first no longer
    // reach the tree.
    tree.setDocument(&second);
    EXPECT_EQ(tree.count(), 1u);
    first.insertString(u"\n\n", 0);
    EXPECT_EQ(tree.count(), 1u);
}

TEST(KRHeightTreeDeathTest, PositionBelowTheBottomStops) {
    KRTextDocument document;
    document.setText(u"a\nb");
    KRHeightTree tree(&document, 10);
    float y = 20.5f;
    // Unlike lineIndexAtYOffset, nodeAtYOffset does not clamp. 20.5 exceeds the total of 20 for
    // two lines of 10, so its precondition stops the process.
    EXPECT_DEATH(tree.nodeAtYOffset(y),
                 "Invalid parameter not satisfying: \\*position >= 0 && \\*position <= _root.totalHeight");
}

// Random inserts, removals, measured heights and default changes against a plain vector of heights. The
// heights are small integers, so every sum is exact in float and positions can be compared exactly.
TEST(KRHeightTree, RandomChangesMatchAPlainVector) {
    for (uint64_t seed : test::KRTestSeeds({1, 2, 3, 4, 5, 6})) {
        // The trace puts the seed in every failure message, so a failing run can be repeated.
        SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
        std::mt19937 random(seed);
        // Draws from 0 to n − 1, and gives 0 for n of 0 instead of dividing by zero. An empty
        // model therefore gets index 0 and zero-length edits.
        auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
        const float heights[] = {10, 20, 30, 40};
        KRHeightTree tree(nullptr, 20);
        std::vector<float> model;
        float defaultHeight = 20;
        for (int step = 0; step < 1200; ++step) {
            const uint32_t size = static_cast<uint32_t>(model.size());
            const float height = heights[below(4)];
            switch (below(5)) {
            case 0:
            case 1: {
                // Inserts 0 to 4 lines of one height anywhere, including at the end.
                uint32_t index = below(size + 1), n = below(5);
                tree.insertHeight(height, {index, n});
                model.insert(model.begin() + index, n, height);
                break;
            }
            case 2: {
                // The count is capped at 6 and at the lines left after index, so the range always
                // lies within the model.
                uint32_t index = below(size + 1), n = below(std::min(size - index, 6u) + 1);
                tree.removeObjectsInRange({index, n});
                model.erase(model.begin() + index, model.begin() + index + n);
                break;
            }
            case 3: {
                // index may be size or size + 1, past the end. The tree must ignore those, so the
                // model changes only for indexes inside it.
                uint32_t index = below(size + 2);
                tree.setHeight(height, index);
                if (index < size) model[index] = height;
                break;
            }
            default:
                // In about one step in fifty the default changes, and the model rewrites every
                // height equal to the old default, as the tree does.
                if (below(10) == 0) {
                    tree.setDefaultLineHeight(height);
                    for (float& h : model) {
                        if (h == defaultHeight) h = height;
                    }
                    defaultHeight = height;
                }
                break;
            }
            ASSERT_EQ(tree.checkInvariants(), "") << "step " << step;
            ASSERT_EQ(tree.count(), model.size());
            float top = 0;
            for (uint32_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(tree.heightOfLineAtIndex(i), model[i]) << "step " << step << " line " << i;
                ASSERT_EQ(tree.yOffsetOfLineAtIndex(i), top) << "step " << step << " line " << i;
                // A position a little inside the line finds it, with its top relative to the position.
                float y = top + model[i] / 2;
                ASSERT_EQ(tree.lineIndexAtYOffset(y), i) << "step " << step;
                ASSERT_EQ(y, -model[i] / 2);
                top += model[i];
            }
            ASSERT_EQ(tree.totalHeight(), top);
        }
    }
}

} // namespace
} // namespace kr
