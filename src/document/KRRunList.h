#pragma once

#include "document/KRRedBlackTree.h"
#include "foundation/KRAssert.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kr {

// A list stored as runs of equal neighbouring values, each run one node of a red-black tree augmented
// with subtree position counts. It is the engine of the compressing tree list and of the height tree.
//
// Node needs, besides the tree links, `count` (positions in the run) and `totalCount` (positions in the
// subtree). Augment adds to the tree's contract
//     using Value
//     static std::unique_ptr<Node> makeRun(const Value&, uint32_t count)
//     static const Value& valueOf(const Node*)
template <typename Node, typename Augment>
class KRRunList {
public:
    using Tree = KRRedBlackTree<Node, Augment>;
    using Value = typename Augment::Value;
    using Equal = std::function<bool(const Value&, const Value&)>;

    explicit KRRunList(Equal equal) : equal_(std::move(equal)) {}

    Node* root() const { return tree_.rootNode(); }
    Tree& tree() { return tree_; }
    const Tree& tree() const { return tree_; }
    const Equal& equal() const { return equal_; }
    uint32_t count() const { return root() ? root()->totalCount : 0; }

    // The run containing position index; index becomes the offset inside it. For index == count() this
    // is the last run with the offset equal to its count.
    Node* nodeAtIndex(uint32_t& index) const {
        Node* node = root();
        while (node) {
            if (node->left && index < node->left->totalCount) {
                node = node->left.get();
                continue;
            }
            if (node->left) index -= node->left->totalCount;
            if (index < node->count || !node->right) return node;
            index -= node->count;
            node = node->right.get();
        }
        return nullptr;
    }

    uint32_t indexOfNode(const Node* node) const {
        uint32_t index = node->left ? node->left->totalCount : 0;
        for (; node->parent; node = node->parent) {
            const Node* parent = node->parent;
            if (parent->right.get() == node)
                index += (parent->left ? parent->left->totalCount : 0) + parent->count;
        }
        return index;
    }

    // Inserts n copies of value before position index, extending a neighbouring run of an equal value.
    void insert(const Value& value, uint32_t index, uint32_t n) {
        if (n == 0) return;
        KR_ASSERT(index <= count(), "index <= [self count]");
        if (!root()) {
            tree_.setRoot(Augment::makeRun(value, n));
            return;
        }
        uint32_t offset = index;
        Node* run = nodeAtIndex(offset);
        if (equal_(Augment::valueOf(run), value)) {
            run->count += n;
            Tree::updateUpwards(run);
        } else if (offset == run->count) {
            // Only at the end of the list.
            tree_.insertAfter(run, Augment::makeRun(value, n));
        } else if (offset > 0) {
            KR_ASSERT(offset > 0 && offset < run->count, "index > 0 && index < n.count");
            // Split: head of the run, the new run, then the rest of the run.
            run->count -= offset;
            Tree::updateUpwards(run);
            tree_.insertBefore(run, Augment::makeRun(Augment::valueOf(run), offset));
            tree_.insertBefore(run, Augment::makeRun(value, n));
        } else {
            Node* previous = Tree::previous(run);
            if (previous && equal_(Augment::valueOf(previous), value)) {
                previous->count += n;
                Tree::updateUpwards(previous);
            } else {
                tree_.insertBefore(run, Augment::makeRun(value, n));
            }
        }
    }

    // Removes n positions from index, merging the runs on either side when their values are equal.
    void remove(uint32_t index, uint32_t n) {
        if (n == 0) return;
        KR_ASSERT(index <= count(), "index <= [self count]");
        KR_ASSERT(n <= count() - index, "index + count <= [self count]");
        uint32_t offset = index;
        Node* run = nodeAtIndex(offset);
        const uint32_t runCount = run->count;
        if (offset + n < runCount) {
            run->count = runCount - n;
            Tree::updateUpwards(run);
            return;
        }
        Node* before;
        Node* current;
        if (offset > 0) {
            run->count = offset;
            Tree::updateUpwards(run);
            before = run;
            current = Tree::next(run);
            n -= runCount - offset;
        } else {
            before = Tree::previous(run);
            current = run;
        }
        while (current && current->count <= n) {
            Node* following = Tree::next(current);
            n -= current->count;
            tree_.remove(current);
            current = following;
        }
        if (n > 0) {
            KR_ASSERT(current != nullptr && current->count > n, "node != nil && node.count > count");
            current->count -= n;
            Tree::updateUpwards(current);
        }
        if (current && before && equal_(Augment::valueOf(before), Augment::valueOf(current))) {
            const uint32_t merged = current->count;
            tree_.remove(current);
            before->count += merged;
            Tree::updateUpwards(before);
        }
    }

    void clear() { tree_.clear(); }

    // Tree invariants, and (unless equal neighbours are allowed) that no two neighbouring runs are equal.
    std::string checkInvariants(bool allowEqualNeighbours = false) const {
        std::string problem = tree_.checkInvariants();
        if (!problem.empty() || allowEqualNeighbours) return problem;
        for (Node* node = tree_.first(); node; node = Tree::next(node)) {
            if (node->count == 0) return "empty run";
            Node* following = Tree::next(node);
            if (following && equal_(Augment::valueOf(node), Augment::valueOf(following)))
                return "equal neighbouring runs";
        }
        return {};
    }

private:
    Equal equal_;
    Tree tree_;
};

} // namespace kr
