#pragma once

#include "foundation/KRAssert.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kr {

inline constexpr bool KRRedBlackRed = true;
inline constexpr bool KRRedBlackBlack = false;

// The red-black machinery shared by the line tree, the compressing tree list and the height tree.
//
// Node has owning child links `left` and `right` (unique_ptr or shared_ptr), a plain `parent` pointer and
// a bool `color` (true = red). Augment supplies
//     static bool update(Node*)           recompute the node's subtree values; true when they changed
//     static bool consistent(const Node*) whether the stored subtree values are right (for checks)
//     static void detached(Node*)         called for every node that clear() takes out of the tree
// Subtree values are recomputed bottom-up and the climb stops at the first node whose values did not
// change, so a single-node update costs only as much as it changes.
template <typename Node, typename Augment>
class KRRedBlackTree {
public:
    using Link = std::remove_cvref_t<decltype(std::declval<Node&>().left)>;

    KRRedBlackTree() = default;
    KRRedBlackTree(const KRRedBlackTree&) = delete;
    KRRedBlackTree& operator=(const KRRedBlackTree&) = delete;
    ~KRRedBlackTree() { clear(); }

    Node* rootNode() const { return root.get(); }
    bool empty() const { return !root; }

    static bool isRed(const Node* node) { return node && node->color == KRRedBlackRed; }

    static Node* leftMost(Node* node) {
        while (node && node->left)
            node = node->left.get();
        return node;
    }
    static Node* rightMost(Node* node) {
        while (node && node->right)
            node = node->right.get();
        return node;
    }
    static Node* next(Node* node) {
        if (node->right) return leftMost(node->right.get());
        while (node->parent && node->parent->right.get() == node)
            node = node->parent;
        return node->parent;
    }
    static Node* previous(Node* node) {
        if (node->left) return rightMost(node->left.get());
        while (node->parent && node->parent->left.get() == node)
            node = node->parent;
        return node->parent;
    }
    Node* first() const { return leftMost(root.get()); }
    Node* last() const { return rightMost(root.get()); }

    static void updateUpwards(Node* node) {
        while (node && Augment::update(node))
            node = node->parent;
    }

    // The link that owns node: its parent's child slot, or the root.
    Link& ownerLink(Node* node) {
        Node* parent = node->parent;
        if (!parent) return root;
        return parent->left.get() == node ? parent->left : parent->right;
    }

    // Makes a prepared single node (valid subtree values, no links) the whole tree.
    void setRoot(Link node) {
        KR_ASSERT(!root, "_root == nil");
        root = std::move(node);
        root->parent = nullptr;
        root->color = KRRedBlackBlack;
    }

    // Replaces the tree by an already balanced one; the old nodes are detached.
    void adoptRoot(Link node) {
        clear();
        root = std::move(node);
        if (root) {
            root->parent = nullptr;
            root->color = KRRedBlackBlack;
        }
    }

    void insertAfter(Node* existing, Link node) {
        if (!existing->right) {
            linkChild(existing, false, std::move(node));
        } else {
            linkChild(leftMost(existing->right.get()), true, std::move(node));
        }
    }

    void insertBefore(Node* existing, Link node) {
        if (!existing->left) {
            linkChild(existing, true, std::move(node));
        } else {
            linkChild(rightMost(existing->left.get()), false, std::move(node));
        }
    }

    // Takes node out of the tree and hands back the owning link (parent and children cleared).
    Link remove(Node* node) {
        if (node->left && node->right) {
            Node* successor = leftMost(node->right.get());
            Link successorLink = removeWithAtMostOneChild(successor);
            // The node itself has not moved out yet; put the successor in its place.
            Link& slot = ownerLink(node);
            Link removed = std::move(slot);
            successor->left = std::move(node->left);
            if (successor->left) successor->left->parent = successor;
            successor->right = std::move(node->right);
            if (successor->right) successor->right->parent = successor;
            successor->color = node->color;
            successor->parent = node->parent;
            node->parent = nullptr;
            slot = std::move(successorLink);
            Augment::update(successor);
            updateUpwards(successor->parent);
            return removed;
        }
        return removeWithAtMostOneChild(node);
    }

    // Detaches every node (children and parent cleared, Augment::detached called) without recursion. The
    // walk is in order, so nodes made in text order are released in the order they lie in memory.
    void clear() {
        std::vector<Link> pending; // the path of nodes whose left subtree is still being released
        auto descend = [&pending](Link node) {
            while (node) {
                Link left = std::move(node->left);
                pending.push_back(std::move(node));
                node = std::move(left);
            }
        };
        descend(std::move(root));
        while (!pending.empty()) {
            Link node = std::move(pending.back());
            pending.pop_back();
            node->parent = nullptr;
            Augment::detached(node.get());
            descend(std::move(node->right));
        }
    }

    void rotateLeft(Node* p) {
        Node* q = p->right.get();
        KR_ASSERT(q != nullptr, "q != nil");
        Link& slot = ownerLink(p);
        Link pOwned = std::move(slot);
        Link qOwned = std::move(p->right);
        p->right = std::move(q->left);
        if (p->right) p->right->parent = p;
        q->parent = p->parent;
        p->parent = q;
        q->left = std::move(pOwned);
        slot = std::move(qOwned);
        updateUpwards(p);
    }

    void rotateRight(Node* p) {
        Node* q = p->left.get();
        KR_ASSERT(q != nullptr, "q != nil");
        Link& slot = ownerLink(p);
        Link pOwned = std::move(slot);
        Link qOwned = std::move(p->left);
        p->left = std::move(q->right);
        if (p->left) p->left->parent = p;
        q->parent = p->parent;
        p->parent = q;
        q->right = std::move(pOwned);
        slot = std::move(qOwned);
        updateUpwards(p);
    }

    // Verifies links, colours, black heights and subtree values; the first problem found, or "".
    std::string checkInvariants() const {
        if (!root) return {};
        if (root->parent) return "root has a parent";
        if (isRed(root.get())) return "root is red";
        std::string problem;
        blackHeight(root.get(), problem);
        return problem;
    }

    Link root;

private:
    void linkChild(Node* parent, bool asLeft, Link node) {
        if (asLeft) {
            KR_ASSERT(!parent->left, "parentNode.left == nil");
        } else {
            KR_ASSERT(!parent->right, "parentNode.right == nil");
        }
        Node* child = node.get();
        child->parent = parent;
        child->color = KRRedBlackRed;
        (asLeft ? parent->left : parent->right) = std::move(node);
        updateUpwards(parent);
        insertFixup(child);
    }

    void insertFixup(Node* node) {
        while (true) {
            Node* parent = node->parent;
            if (!parent) {
                node->color = KRRedBlackBlack;
                return;
            }
            if (!isRed(parent)) return;
            Node* grandparent = parent->parent; // a red node is never the root
            bool parentIsLeft = grandparent->left.get() == parent;
            Node* uncle = parentIsLeft ? grandparent->right.get() : grandparent->left.get();
            if (isRed(uncle)) {
                parent->color = KRRedBlackBlack;
                uncle->color = KRRedBlackBlack;
                grandparent->color = KRRedBlackRed;
                node = grandparent;
                continue;
            }
            if (parentIsLeft) {
                if (parent->right.get() == node) {
                    rotateLeft(parent);
                    parent = node;
                }
                parent->color = KRRedBlackBlack;
                grandparent->color = KRRedBlackRed;
                rotateRight(grandparent);
            } else {
                if (parent->left.get() == node) {
                    rotateRight(parent);
                    parent = node;
                }
                parent->color = KRRedBlackBlack;
                grandparent->color = KRRedBlackRed;
                rotateLeft(grandparent);
            }
            return;
        }
    }

    Link removeWithAtMostOneChild(Node* node) {
        Node* parent = node->parent;
        Link& slot = ownerLink(node);
        Link removed = std::move(slot);
        Link childLink = node->left ? std::move(node->left) : std::move(node->right);
        Node* child = childLink.get();
        slot = std::move(childLink);
        if (child) child->parent = parent;
        node->parent = nullptr;
        updateUpwards(parent);
        if (node->color == KRRedBlackBlack) {
            if (isRed(child)) {
                child->color = KRRedBlackBlack;
            } else {
                deleteFixup(child, parent);
            }
        }
        return removed;
    }

    // The child may be none, so its parent is carried explicitly.
    void deleteFixup(Node* node, Node* parent) {
        while (node != root.get() && !isRed(node)) {
            if (node == parent->left.get()) {
                Node* sibling = parent->right.get();
                if (isRed(sibling)) {
                    sibling->color = KRRedBlackBlack;
                    parent->color = KRRedBlackRed;
                    rotateLeft(parent);
                    sibling = parent->right.get();
                }
                if (!isRed(sibling->left.get()) && !isRed(sibling->right.get())) {
                    sibling->color = KRRedBlackRed;
                    node = parent;
                    parent = node->parent;
                } else {
                    if (!isRed(sibling->right.get())) {
                        sibling->left->color = KRRedBlackBlack;
                        sibling->color = KRRedBlackRed;
                        rotateRight(sibling);
                        sibling = parent->right.get();
                    }
                    sibling->color = parent->color;
                    parent->color = KRRedBlackBlack;
                    sibling->right->color = KRRedBlackBlack;
                    rotateLeft(parent);
                    node = root.get();
                }
            } else {
                Node* sibling = parent->left.get();
                if (isRed(sibling)) {
                    sibling->color = KRRedBlackBlack;
                    parent->color = KRRedBlackRed;
                    rotateRight(parent);
                    sibling = parent->left.get();
                }
                if (!isRed(sibling->left.get()) && !isRed(sibling->right.get())) {
                    sibling->color = KRRedBlackRed;
                    node = parent;
                    parent = node->parent;
                } else {
                    if (!isRed(sibling->left.get())) {
                        sibling->right->color = KRRedBlackBlack;
                        sibling->color = KRRedBlackRed;
                        rotateLeft(sibling);
                        sibling = parent->left.get();
                    }
                    sibling->color = parent->color;
                    parent->color = KRRedBlackBlack;
                    sibling->left->color = KRRedBlackBlack;
                    rotateRight(parent);
                    node = root.get();
                }
            }
        }
        if (node) node->color = KRRedBlackBlack;
    }

    // Black height of the subtree, recording the first broken invariant in problem.
    static int blackHeight(const Node* node, std::string& problem) {
        if (!node) return 1;
        for (const Node* child : {node->left.get(), node->right.get()}) {
            if (child && child->parent != node) problem = problem.empty() ? "broken parent link" : problem;
            if (isRed(node) && isRed(child))
                problem = problem.empty() ? "red node with a red child" : problem;
        }
        if (!Augment::consistent(node)) problem = problem.empty() ? "wrong subtree values" : problem;
        int left = blackHeight(node->left.get(), problem);
        int right = blackHeight(node->right.get(), problem);
        if (left != right && problem.empty()) problem = "unequal black heights";
        return left + (isRed(node) ? 0 : 1);
    }
};

} // namespace kr
