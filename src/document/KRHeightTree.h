#pragma once

#include "document/KRRange.h"
#include "document/KRRunList.h"
#include "foundation/KRNotificationCenter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kr {

class KRTextDocument;

struct KRHeightTreeNode {
    KRHeightTreeNode(uint32_t count, float height)
        : totalCount(count), height(height), totalHeight(height * static_cast<float>(count)), count(count) {}

    std::unique_ptr<KRHeightTreeNode> left;
    std::unique_ptr<KRHeightTreeNode> right;
    KRHeightTreeNode* parent = nullptr;
    bool color = false;  // true: red
    uint32_t totalCount; // lines in the subtree
    float height;        // of each line of this run
    float totalHeight;   // of the subtree
    uint32_t count;      // lines in this run, at least 1

    std::string description() const;
};

// The display height of every line of a document, run-length compressed, so that line → y and
// y → line are logarithmic and the total height is known without laying every line out. It follows the
// document's line insertions, removals and rebuilds by itself; the layout sets measured heights.
// Thread-safe: it has its own lock, taken after the document's when a notification arrives.
class KRHeightTree {
public:
    // The document, when given, must outlive the tree or be replaced through setDocument first.
    KRHeightTree(KRTextDocument* document, float defaultLineHeight);
    ~KRHeightTree();
    KRHeightTree(const KRHeightTree&) = delete;
    KRHeightTree& operator=(const KRHeightTree&) = delete;

    void setDocument(KRTextDocument* document);
    KRTextDocument* document() const { return document_; }
    void rebuildDocument();

    float defaultLineHeight() const;
    // Runs of the old default take the new one; measured runs keep theirs. Runs are not merged.
    void setDefaultLineHeight(float height);

    uint32_t count() const;
    float totalHeight() const;
    float heightOfLineAtIndex(uint32_t index) const;
    void setHeight(float height, uint32_t index);
    float yOffsetOfLineAtIndex(uint32_t index) const;
    // The line at a vertical position; position becomes that line's top relative to it (0 or negative).
    // Above the top answers 0, below the bottom the line count, both with the position set to 0.
    uint32_t lineIndexAtYOffset(float& position) const;

    KRHeightTreeNode* nodeAtYOffset(float& position) const;
    KRHeightTreeNode* nodeAtIndex(uint32_t& index) const;
    uint32_t indexOfNode(const KRHeightTreeNode* node) const;
    KRHeightTreeNode* root() const;

    // Inserts range.length lines of that height before line range.location.
    void insertHeight(float height, KRRange range);
    void removeObjectsInRange(KRRange range);

    std::string checkInvariants() const;

private:
    struct Augment {
        using Value = float;
        static std::unique_ptr<KRHeightTreeNode> makeRun(float height, uint32_t count) {
            return std::make_unique<KRHeightTreeNode>(count, height);
        }
        static const float& valueOf(const KRHeightTreeNode* node) { return node->height; }
        static bool update(KRHeightTreeNode* node);
        static bool consistent(const KRHeightTreeNode* node);
        static void detached(KRHeightTreeNode*) {}
    };
    using Runs = KRRunList<KRHeightTreeNode, Augment>;

    void willRemoveLine(const KRNotification& notification);
    void didInsertLine(const KRNotification& notification);

    mutable std::recursive_mutex mutex_;
    KRTextDocument* document_ = nullptr;
    float defaultLineHeight_;
    Runs runs_;
    KRObserverToken willRemoveObserver_;
    KRObserverToken didInsertObserver_;
    KRObserverToken didRebuildObserver_;
};

} // namespace kr
