#pragma once

#include "document/KRRange.h"
#include "document/KRRunList.h"
#include "document/KRValueDescription.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace kr {

template <typename T>
struct KRCompressingTreeListNode {
    KRCompressingTreeListNode(T value, uint32_t count)
        : count(count), totalCount(count), value(std::move(value)) {}

    std::unique_ptr<KRCompressingTreeListNode> left;
    std::unique_ptr<KRCompressingTreeListNode> right;
    KRCompressingTreeListNode* parent = nullptr;
    uint32_t count;      // positions this run covers, at least 1
    uint32_t totalCount; // positions in the subtree
    bool color = false;  // true: red
    T value;

    std::string description() const {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "<KRCompressingTreeListNode totalCount:%lu, count:%lu, value: ",
                      static_cast<unsigned long>(totalCount), static_cast<unsigned long>(count));
        return buffer + KRValueDescription(value) + ">";
    }
};

// An indexable list that keeps runs of equal neighbouring values as one node with a repeat count, so
// that per-line state of a long document stays small and inserting or removing lines is logarithmic.
// Not thread-safe; its owner locks.
template <typename T>
class KRCompressingTreeList {
public:
    using Node = KRCompressingTreeListNode<T>;
    using IsEqual = std::function<bool(const T&, const T&)>;

    // Values are equal when they are the same object or compare equal.
    KRCompressingTreeList() : runs_(&KRDefaultIsEqual<T>) {}
    // Values are equal when isEqualBlock says so (identity, for lists of shared objects).
    explicit KRCompressingTreeList(IsEqual isEqualBlock) : runs_(std::move(isEqualBlock)) {}

    uint32_t count() const { return runs_.count(); }

    std::optional<T> objectAtIndex(uint32_t index) const {
        if (index >= count()) return std::nullopt;
        return runs_.nodeAtIndex(index)->value;
    }

    void insertObject(const T& value, KRRange range) { runs_.insert(value, range.location, range.length); }
    void insertObject(const T& value, uint32_t index) { runs_.insert(value, index, 1); }
    void addObject(const T& value) { runs_.insert(value, count(), 1); }

    void removeObjectsInRange(KRRange range) { runs_.remove(range.location, range.length); }
    void removeObjectAtIndex(uint32_t index) { runs_.remove(index, 1); }

    void replaceObjectsInRange(KRRange range, const T& value) {
        // A stretch inside one run that already holds the value stays as it is: no runs split and merge.
        if (range.length > 0 && range.location < count()) {
            uint32_t offset = range.location;
            const Node* run = runs_.nodeAtIndex(offset);
            if (run && offset + range.length <= run->count && runs_.equal()(run->value, value)) return;
        }
        runs_.remove(range.location, range.length);
        runs_.insert(value, range.location, range.length);
    }
    void replaceObjectAtIndex(uint32_t index, const T& value) { replaceObjectsInRange({index, 1}, value); }

    void removeAllObjects() { runs_.clear(); }

    // First position holding an equal value, KRNotFound when none: a linear walk over the runs.
    uint32_t indexOfObject(const T& value) const {
        uint32_t index = 0;
        for (Node* node = runs_.tree().first(); node; node = Runs::Tree::next(node)) {
            if (runs_.equal()(node->value, value)) return index;
            index += node->count;
        }
        return KRNotFound;
    }

    // The run containing position index, with index turned into the offset inside it.
    Node* nodeAtIndex(uint32_t& index) const { return runs_.nodeAtIndex(index); }
    Node* root() const { return runs_.root(); }

    std::string description() const {
        std::string out;
        describe(root(), "", 0, out);
        return out;
    }

    std::string checkInvariants() const { return runs_.checkInvariants(); }

private:
    struct Augment {
        using Value = T;
        static std::unique_ptr<Node> makeRun(const T& value, uint32_t count) {
            return std::make_unique<Node>(value, count);
        }
        static const T& valueOf(const Node* node) { return node->value; }
        static bool update(Node* node) {
            uint32_t total = node->count + (node->left ? node->left->totalCount : 0) +
                             (node->right ? node->right->totalCount : 0);
            if (total == node->totalCount) return false;
            node->totalCount = total;
            return true;
        }
        static bool consistent(const Node* node) {
            return node->count > 0 && node->totalCount == node->count +
                                                              (node->left ? node->left->totalCount : 0) +
                                                              (node->right ? node->right->totalCount : 0);
        }
        static void detached(Node*) {}
    };
    using Runs = KRRunList<Node, Augment>;

    static void describe(const Node* node, const char* side, int depth, std::string& out) {
        if (!node) return;
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += side;
        out += node->color ? "RED " : "BLACK ";
        out += node->description();
        out += '\n';
        describe(node->left.get(), "L: ", depth + 1, out);
        describe(node->right.get(), "R: ", depth + 1, out);
    }

    Runs runs_;
};

} // namespace kr
