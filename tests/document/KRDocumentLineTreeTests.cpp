#include "document/KRDocumentLineTree.h"
#include "document/KRTextDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kr;

namespace {

struct Node {
    KRDocumentLine* line;
    uint32_t depth; // the root has depth 1
};

void collectInOrder(KRDocumentLine* node, uint32_t depth, std::vector<Node>& out) {
    if (!node) return;
    collectInOrder(node->left.get(), depth + 1, out);
    out.push_back({node, depth});
    collectInOrder(node->right.get(), depth + 1, out);
}

std::vector<Node> inOrder(const KRDocumentLineTree& tree) {
    std::vector<Node> nodes;
    collectInOrder(tree.root(), 1, nodes);
    return nodes;
}

std::vector<KRDocumentLineRef> freshLines(uint32_t count) {
    std::vector<KRDocumentLineRef> lines;
    for (uint32_t i = 0; i < count; ++i)
        lines.push_back(KRDocumentLine::make(i % 4 + 1, 1));
    return lines;
}

// Checks every answer of the tree against the sequence of lines it should hold, in order.
void expectTreeHolds(const KRDocumentLineTree& tree, const std::vector<KRDocumentLineRef>& lines,
                     bool everyOffset) {
    ASSERT_EQ(tree.checkInvariants(), "");
    ASSERT_EQ(tree.lineCount(), lines.size());
    std::vector<Node> nodes = inOrder(tree);
    ASSERT_EQ(nodes.size(), lines.size());
    uint32_t location = 0;
    uint32_t maxDepth = 0;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        const KRDocumentLineRef& line = lines[i];
        ASSERT_EQ(nodes[i].line, line.get()) << "in-order position " << i;
        maxDepth = std::max(maxDepth, nodes[i].depth);
        EXPECT_EQ(tree.documentLineAtIndex(i), line);
        EXPECT_EQ(KRDocumentLineTree::indexOfDocumentLine(line.get()), i);
        EXPECT_EQ(KRDocumentLineTree::locationOfDocumentLine(line.get()), location);
        EXPECT_EQ(line->location(), location);
        EXPECT_EQ(line->lineNumber(), i + 1);
        EXPECT_EQ(line->previousLine(), i > 0 ? lines[i - 1] : nullptr);
        EXPECT_EQ(line->nextLine(), i + 1 < lines.size() ? lines[i + 1] : nullptr);
        EXPECT_FALSE(line->deleted);
        if (everyOffset) {
            for (uint32_t offset = location; offset < location + line->totalLength; ++offset) {
                ASSERT_EQ(tree.documentLineFromLocation(offset), line) << "offset " << offset;
            }
        }
        location += line->totalLength;
    }
    EXPECT_EQ(tree.documentLineAtIndex(static_cast<uint32_t>(lines.size())), nullptr);
    if (!lines.empty()) {
        // The total length itself gives the last line.
        EXPECT_EQ(tree.documentLineFromLocation(location), lines.back());
        EXPECT_EQ(tree.root()->nodeTotalLength, location);
        EXPECT_EQ(tree.root()->leftMost(), lines.front());
        EXPECT_EQ(tree.root()->rightMost(), lines.back());
        // A red-black tree is never deeper than twice the minimal height.
        EXPECT_LE(maxDepth,
                  2 * KRDocumentLineTree::getTreeHeightForSize(static_cast<uint32_t>(lines.size())));
    }
}

// A chain dropped before a tree is built from it (an allocation failing halfway through a rebuild)
// releases the lines it still holds, once each: LeakSanitizer reports a line kept, AddressSanitizer one
// freed too early. A line also held elsewhere stays, unlinked.
TEST(KRDocumentLineTreeTest, AChainReleasesTheLinesItStillHolds) {
    KRDocumentLineRef kept = KRDocumentLine::make(3, 1);
    {
        KRDocumentLineChain chain;
        chain.append(KRDocumentLine::make(1, 1));
        chain.append(kept);
        chain.append(KRDocumentLine::make(2, 0));
        ASSERT_EQ(chain.count(), 3u);
        KRDocumentLineRef first = chain.takeFirst();
        EXPECT_EQ(first->totalLength, 1u);
        EXPECT_EQ(first->parent, nullptr);
        EXPECT_EQ(chain.count(), 2u);
    }
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(kept->totalLength, 3u);
    EXPECT_EQ(kept->delimiterLength(), 1u);
    // Its count is still right: a second handle and the first both go without a fault.
    KRDocumentLineRef second = kept;
    kept.reset();
    EXPECT_EQ(second->totalLength, 3u);
}

TEST(KRDocumentLineTreeTest, HeightForSize) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {1023, 10}, {1024, 11}, {0xFFFFFFFF, 32},
    };
    for (auto [size, height] : cases)
        EXPECT_EQ(KRDocumentLineTree::getTreeHeightForSize(size), height) << size;
}

TEST(KRDocumentLineTreeTest, NewTreeHoldsOneEmptyLineUntilTheFirstRebuild) {
    KRDocumentLineTree tree(nullptr);
    ASSERT_EQ(tree.lineCount(), 1u);
    KRDocumentLineRef initial = tree.documentLineAtIndex(0);
    EXPECT_EQ(initial->totalLength, 0u);
    EXPECT_EQ(tree.documentLineFromLocation(0), initial);
    EXPECT_EQ(tree.checkInvariants(), "");

    std::vector<KRDocumentLineRef> lines = freshLines(3);
    tree.rebuildTreeWithDocumentLines(lines);
    EXPECT_TRUE(initial->deleted);
    expectTreeHolds(tree, lines, true);
}

// The rebuild makes a tree of minimal height whose only red nodes are on its deepest level.
TEST(KRDocumentLineTreeTest, RebuildBuildsAMinimalHeightTree) {
    std::vector<uint32_t> sizes;
    for (uint32_t n = 0; n <= 70; ++n)
        sizes.push_back(n);
    for (uint32_t n : {127u, 128u, 129u, 255u, 256u, 1000u, 1023u, 1024u, 1025u, 4097u})
        sizes.push_back(n);
    for (uint32_t n : sizes) {
        SCOPED_TRACE("lines: " + std::to_string(n));
        KRDocumentLineTree tree(nullptr);
        std::vector<KRDocumentLineRef> lines = freshLines(n);
        // Lines that were in a tree before come back as single nodes.
        if (n > 2) {
            lines[1]->color = KRRedBlackRed;
            lines[1]->nodeTotalCount = 99;
        }
        tree.rebuildTreeWithDocumentLines(lines);
        ASSERT_NO_FATAL_FAILURE(expectTreeHolds(tree, lines, n < 300));
        if (n == 0) {
            EXPECT_EQ(tree.root(), nullptr);
            continue;
        }
        const uint32_t minimalHeight = static_cast<uint32_t>(std::ceil(std::log2(double(n) + 1)));
        ASSERT_EQ(KRDocumentLineTree::getTreeHeightForSize(n), minimalHeight);
        uint32_t height = 0;
        for (const Node& node : inOrder(tree))
            height = std::max(height, node.depth);
        EXPECT_EQ(height, minimalHeight);
        EXPECT_FALSE(tree.root()->color) << "the root is black";
        for (const Node& node : inOrder(tree)) {
            if (node.line == tree.root()) continue;
            EXPECT_EQ(node.line->color, node.depth == height)
                << "line " << KRDocumentLineTree::indexOfDocumentLine(node.line) << " at depth "
                << node.depth;
        }
    }
}

TEST(KRDocumentLineTreeTest, RebuildOfATextDocumentUsesItsLines) {
    KRTextDocument document;
    std::u16string text;
    for (int i = 0; i < 100; ++i)
        text += i % 2 ? u"line\r\n" : u"x\n";
    document.setText(text);
    const KRDocumentLineTree& tree = document.lineTree();
    EXPECT_EQ(tree.lineCount(), 100u);
    uint32_t height = 0;
    for (const Node& node : inOrder(tree))
        height = std::max(height, node.depth);
    EXPECT_EQ(height, 7u);
    for (const Node& node : inOrder(tree)) {
        if (node.line->color) {
            EXPECT_EQ(node.depth, height);
        }
    }
    EXPECT_EQ(tree.checkInvariants(), "");
}

TEST(KRDocumentLineTreeTest, RemovingEveryLineLeavesAnEmptyTree) {
    std::mt19937 random(7);
    for (uint32_t n : {1u, 2u, 3u, 10u, 64u}) {
        SCOPED_TRACE(n);
        KRDocumentLineTree tree(nullptr);
        std::vector<KRDocumentLineRef> lines = freshLines(n);
        tree.rebuildTreeWithDocumentLines(lines);
        while (!lines.empty()) {
            size_t index = random() % lines.size();
            KRDocumentLineRef removed = lines[index];
            lines.erase(lines.begin() + static_cast<long>(index));
            tree.removeLine(removed.get());
            EXPECT_TRUE(removed->deleted);
            EXPECT_EQ(removed->parent, nullptr);
            EXPECT_EQ(KRDocumentLineTree::locationOfDocumentLine(removed.get()), 0u);
            EXPECT_EQ(removed->location(), KRNotFound);
            EXPECT_EQ(removed->lineNumber(), 0u);
            ASSERT_NO_FATAL_FAILURE(expectTreeHolds(tree, lines, true));
        }
        EXPECT_EQ(tree.root(), nullptr);
        EXPECT_EQ(tree.lineCount(), 0u);
        EXPECT_EQ(tree.documentLineFromLocation(0), nullptr);
        EXPECT_EQ(tree.documentLineAtIndex(0), nullptr);
    }
}

// Insertions after and removals of random lines, checked against a plain sequence after every step.
// Lines of length 0 are allowed at this level and never contain an offset.
TEST(KRDocumentLineTreeTest, RandomInsertionsAndRemovalsKeepTheSequence) {
    std::mt19937 random(20240611);
    KRDocumentLineTree tree(nullptr);
    std::vector<KRDocumentLineRef> lines = freshLines(1);
    tree.rebuildTreeWithDocumentLines(lines);
    for (int step = 0; step < 2500; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const bool grow = lines.size() < 3 || random() % 100 < (lines.size() < 150 ? 60 : 40);
        const size_t index = random() % lines.size();
        if (grow) {
            const uint32_t length = random() % 6;
            KRDocumentLineRef inserted;
            if (random() % 4 == 0) {
                inserted = KRDocumentLine::make(length);
                tree.insertLine(inserted, lines[index].get());
            } else {
                inserted = tree.lineInsertedAfter(lines[index].get(), length);
            }
            ASSERT_NE(inserted, nullptr);
            EXPECT_EQ(inserted->totalLength, length);
            lines.insert(lines.begin() + static_cast<long>(index) + 1, inserted);
        } else {
            KRDocumentLineRef removed = lines[index];
            lines.erase(lines.begin() + static_cast<long>(index));
            tree.removeLine(removed.get());
            EXPECT_TRUE(removed->deleted);
        }
        if (step % 7 == 0) {
            // Length changes go through the same upward update.
            KRDocumentLineRef line = lines[random() % lines.size()];
            tree.setTotalLength(line.get(), random() % 6);
        }
        ASSERT_NO_FATAL_FAILURE(expectTreeHolds(tree, lines, step % 25 == 0));
        // Between full checks, look up the offsets of a few lines.
        for (int probe = 0; probe < 3; ++probe) {
            const KRDocumentLineRef& line = lines[random() % lines.size()];
            if (line->totalLength == 0) continue;
            const uint32_t offset = line->location() + random() % line->totalLength;
            ASSERT_EQ(tree.documentLineFromLocation(offset), line);
        }
    }
}

TEST(KRDocumentLineTreeTest, UpdatingAfterAChildChangeClimbsOnlyWhileValuesChange) {
    KRDocumentLineTree tree(nullptr);
    std::vector<KRDocumentLineRef> lines = freshLines(15);
    tree.rebuildTreeWithDocumentLines(lines);
    const uint32_t total = tree.root()->nodeTotalLength;
    KRDocumentLine* leaf = lines[0].get();
    ASSERT_EQ(leaf->left, nullptr);
    ASSERT_EQ(leaf->right, nullptr);

    leaf->totalLength += 5;
    KRDocumentLineTree::updateAfterChildrenChangeOfNode(leaf);
    EXPECT_EQ(tree.root()->nodeTotalLength, total + 5);
    EXPECT_EQ(lines[1]->location(), leaf->totalLength);
    EXPECT_EQ(tree.checkInvariants(), "");

    // A node whose values are already right stops the climb at once: a wrong value higher up stays wrong.
    tree.root()->nodeTotalLength += 100;
    KRDocumentLineTree::updateAfterChildrenChangeOfNode(leaf);
    EXPECT_EQ(tree.root()->nodeTotalLength, total + 105);
    EXPECT_EQ(tree.checkInvariants(), "wrong subtree values");
    KRDocumentLineTree::updateAfterChildrenChangeOfNode(tree.root());
    EXPECT_EQ(tree.root()->nodeTotalLength, total + 5);
    EXPECT_EQ(tree.checkInvariants(), "");
}

TEST(KRDocumentLineTreeTest, CheckInvariantsReportsBrokenTrees) {
    KRDocumentLineTree tree(nullptr);
    std::vector<KRDocumentLineRef> lines = freshLines(7); // a perfect tree: the four leaves are red
    tree.rebuildTreeWithDocumentLines(lines);
    ASSERT_EQ(tree.checkInvariants(), "");
    KRDocumentLine* root = tree.root();

    root->color = KRRedBlackRed;
    EXPECT_EQ(tree.checkInvariants(), "root is red");
    root->color = KRRedBlackBlack;

    KRDocumentLine* inner = root->left.get();
    inner->color = KRRedBlackRed;
    EXPECT_EQ(tree.checkInvariants(), "red node with a red child");
    inner->color = KRRedBlackBlack;

    inner->left->color = KRRedBlackBlack;
    EXPECT_EQ(tree.checkInvariants(), "unequal black heights");
    inner->left->color = KRRedBlackRed;

    inner->nodeTotalCount += 1;
    EXPECT_EQ(tree.checkInvariants(), "wrong subtree values");
    inner->nodeTotalCount -= 1;

    inner->left->setDelimiterLength(3);
    EXPECT_EQ(tree.checkInvariants(), "wrong subtree values");
    inner->left->setDelimiterLength(1);

    KRDocumentLine* parent = inner->left->parent;
    inner->left->parent = root;
    EXPECT_EQ(tree.checkInvariants(), "broken parent link");
    inner->left->parent = parent;
    EXPECT_EQ(tree.checkInvariants(), "");
}

TEST(KRDocumentLineTreeTest, DeletedLineHasNoPosition) {
    KRDocumentLineTree tree(nullptr);
    std::vector<KRDocumentLineRef> lines = freshLines(5);
    tree.rebuildTreeWithDocumentLines(lines);
    tree.removeLine(lines[3].get());
    EXPECT_EQ(KRDocumentLineTree::locationOfDocumentLine(lines[3].get()), 0u);
    EXPECT_EQ(lines[3]->location(), KRNotFound);
    EXPECT_EQ(lines[3]->range().location, KRNotFound);
    EXPECT_EQ(lines[3]->lineNumber(), 0u);
    EXPECT_EQ(lines[4]->lineNumber(), 4u);
}

// --- Handles ----------------------------------------------------------------------------------------

// A line counts its own references: a handle made from its pointer (as the notifications and lookups
// make them) keeps it alive alone, also past the tree that held it, and assigning a line's own child over
// its last handle keeps the child. Under AddressSanitizer a line freed too early is a failure here.
TEST(KRDocumentLineTreeTest, HeldLinesOutliveTheirTree) {
    KRDocumentLineRef fromPointer;
    {
        auto document = std::make_unique<KRTextDocument>();
        document->setText(u"one\ntwo\nthree");
        KRDocumentLineRef found = document->documentLineAtIndex(1);
        fromPointer = KRDocumentLineRef(found.get());
        found.reset();
        document->setText(u"other"); // the tree lets go of every old line
        EXPECT_EQ(fromPointer->description(), "<KRDocumentLine deleted>");
        KRDocumentLineRef kept = document->documentLineAtIndex(0);
        document.reset();
        EXPECT_TRUE(kept->deleted);
        EXPECT_EQ(kept->nextLine(), nullptr);
        EXPECT_EQ(kept->left, nullptr);
        EXPECT_EQ(kept->right, nullptr);
        EXPECT_EQ(kept->totalLength, 5u);
    }
    EXPECT_EQ(fromPointer->totalLength, 4u);

    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        KRDocumentLineRef parent = KRDocumentLine::make(1);
        parent->left = KRDocumentLine::make(2);
        parent->left->left = KRDocumentLine::make(3);
        if (move) {
            parent = std::move(parent->left);
        } else {
            parent = parent->left;
        }
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->totalLength, 2u);
        EXPECT_EQ(parent->left->totalLength, 3u);
        KRDocumentLineRef& self = parent;
        parent = self;
        parent = std::move(self);
        EXPECT_EQ(parent->totalLength, 2u);
    }
}

// The background highlighter's thread holds and drops lines while the editor's thread edits: copies made
// and dropped on several threads at once, while the tree lets go of the same lines and their delimiters
// change (stored beside the count), must all be counted (a lost count frees a line that is still held,
// or never frees it) and leave the delimiters as set.
TEST(KRDocumentLineTreeTest, HandlesCopiedOnSeveralThreadsAreAllCounted) {
    KRTextDocument document;
    document.setText(u"a\nb\nc\nd");
    std::vector<KRDocumentLineRef> shared;
    for (uint32_t i = 0; i < document.lineCount(); ++i)
        shared.push_back(document.documentLineAtIndex(i));
    std::vector<uint8_t> delimiters;
    for (const KRDocumentLineRef& line : shared)
        delimiters.push_back(line->delimiterLength());
    std::atomic<bool> go{false};
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, &go, &running, t] {
            while (!go.load())
                std::this_thread::yield();
            std::vector<KRDocumentLineRef> mine;
            for (int i = 0; i < 200000; ++i) {
                mine.push_back(shared[static_cast<size_t>(i + t) % shared.size()]);
                if (mine.size() == 8) mine.clear();
            }
            running.fetch_sub(1);
        });
    }
    go.store(true);
    document.setText(u"x"); // the tree's references go while the threads count
    for (size_t i = 0; running.load() > 0; ++i) {
        const size_t line = i % shared.size();
        delimiters[line] = static_cast<uint8_t>(i / shared.size() % 3);
        shared[line]->setDelimiterLength(delimiters[line]);
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < shared.size(); ++i) {
        const KRDocumentLineRef& line = shared[i];
        EXPECT_TRUE(line->deleted);
        EXPECT_EQ(line->totalLength, i + 1 == shared.size() ? 1u : 2u);
        EXPECT_EQ(line->delimiterLength(), delimiters[i]);
    }
    // Each line now has one handle left: dropping it frees the line, which the leak check confirms.
    shared.clear();
}

// --- Violated preconditions --------------------------------------------------------------------------

TEST(KRDocumentLineTreeDeathTest, OffsetBeyondTheTotalLengthStops) {
    EXPECT_DEATH(
        {
            KRDocumentLineTree tree(nullptr);
            tree.rebuildTreeWithDocumentLines(freshLines(4)); // total length 1 + 2 + 3 + 4
            (void)tree.documentLineFromLocation(11);
        },
        "Invalid parameter not satisfying: location <= _root\\.nodeTotalLength");
    EXPECT_DEATH(
        {
            KRTextDocument document;
            document.setText(u"ab\ncd");
            (void)document.lineTree().documentLineFromLocation(std::numeric_limits<uint32_t>::max());
        },
        "Invalid parameter not satisfying: location <= _root\\.nodeTotalLength");
}

TEST(KRDocumentLineTreeDeathTest, RemovedLineCannotBeRemovedOrInsertedAfter) {
    EXPECT_DEATH(
        {
            KRDocumentLineTree tree(nullptr);
            std::vector<KRDocumentLineRef> lines = freshLines(3);
            tree.rebuildTreeWithDocumentLines(lines);
            tree.removeLine(lines[1].get());
            tree.removeLine(lines[1].get());
        },
        "Invalid parameter not satisfying: line != nil && !line\\.deleted");
    EXPECT_DEATH(
        {
            KRDocumentLineTree tree(nullptr);
            std::vector<KRDocumentLineRef> lines = freshLines(3);
            tree.rebuildTreeWithDocumentLines(lines);
            tree.removeLine(lines[1].get());
            tree.lineInsertedAfter(lines[1].get(), 2);
        },
        "Invalid parameter not satisfying: line != nil && !line\\.deleted");
}

} // namespace
