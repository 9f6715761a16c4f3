/*
 * Keeps the height of every document line as runs of equal height in a KRRunList whose nodes also
 * carry subtree line counts and total heights, so that a line index and a y offset convert to each
 * other by walking the tree. It observes the document's line-removal, line-insertion and rebuild
 * notifications. It mirrors each as the removal or insertion of one default-height line, or as a
 * reset to a single run of the default height covering every line. Layout changes single lines
 * through setHeight. Every method takes the recursive mutex, so that calls made under the lock,
 * such as lineIndexAtYOffset calling nodeAtYOffset and indexOfNode, lock again without deadlock.
 */
#include "document/KRHeightTree.h"

#include "document/KRTextDocument.h"

#include <cstdio>

namespace kr {

std::string KRHeightTreeNode::description() const {
    char buffer[128];
    // snprintf truncates anything longer than the 128-byte buffer.
    std::snprintf(buffer, sizeof buffer,
                  "<KRHeightTreeNode totalHeight:%g, height:%g, totalCount:%lu, count:%lu>",
                  static_cast<double>(totalHeight), static_cast<double>(height),
                  static_cast<unsigned long>(totalCount), static_cast<unsigned long>(count));
    return buffer;
}

namespace {
uint32_t expectedCount(const KRHeightTreeNode* node) {
    return node->count + (node->left ? node->left->totalCount : 0) +
           (node->right ? node->right->totalCount : 0);
}
// A run adds its height times its line count: 3 lines of 14 with no children give 42.
float expectedHeight(const KRHeightTreeNode* node) {
    return node->height * static_cast<float>(node->count) + (node->left ? node->left->totalHeight : 0.0f) +
           (node->right ? node->right->totalHeight : 0.0f);
}
} // namespace

bool KRHeightTree::Augment::update(KRHeightTreeNode* node) {
    uint32_t count = expectedCount(node);
    float height = expectedHeight(node);
    // Floats are compared exactly, so any change in the sum counts as a change.
    if (count == node->totalCount && height == node->totalHeight) return false;
    node->totalCount = count;
    node->totalHeight = height;
    return true;
}

bool KRHeightTree::Augment::consistent(const KRHeightTreeNode* node) {
    // A run of zero lines is invalid. Totals must match bit for bit what update would compute.
    return node->count > 0 && node->totalCount == expectedCount(node) &&
           node->totalHeight == expectedHeight(node);
}

KRHeightTree::KRHeightTree(KRTextDocument* document, float defaultLineHeight)
    : defaultLineHeight_(defaultLineHeight), runs_([](float a, float b) { return a == b; }) {
    setDocument(document);
}

KRHeightTree::~KRHeightTree() {
    // Stop observing before the runs go away: a notification in flight finishes first.
    willRemoveObserver_.reset();
    didInsertObserver_.reset();
    didRebuildObserver_.reset();
}

void KRHeightTree::setDocument(KRTextDocument* document) {
    std::lock_guard lock(mutex_);
    // Observers of any earlier document are dropped before the switch, so that its notifications
    // no longer reach this tree. Each new observer captures this.
    willRemoveObserver_.reset();
    didInsertObserver_.reset();
    didRebuildObserver_.reset();
    document_ = document;
    if (document) {
        auto& center = KRNotificationCenter::defaultCenter();
        willRemoveObserver_ = center.addObserver(KRTextDocumentWillRemoveLineNotification, document,
                                                 [this](const KRNotification& n) { willRemoveLine(n); });
        didInsertObserver_ = center.addObserver(KRTextDocumentDidInsertLineNotification, document,
                                                [this](const KRNotification& n) { didInsertLine(n); });
        didRebuildObserver_ = center.addObserver(KRTextDocumentDidRebuildDocumentNotification, document,
                                                 [this](const KRNotification&) { rebuildDocument(); });
    }
    // Runs follow the new document's line count; with no document they are left empty.
    rebuildDocument();
}

void KRHeightTree::rebuildDocument() {
    std::lock_guard lock(mutex_);
    runs_.clear();
    // All measured heights are discarded, and every line gets the default again.
    if (document_) runs_.insert(defaultLineHeight_, 0, document_->lineCount());
}

void KRHeightTree::willRemoveLine(const KRNotification& notification) {
    const auto* line = notification.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
    // A missing or deleted line is ignored. Line numbers are 1-based, hence the subtraction below.
    if (!line || !*line || (*line)->deleted) return;
    std::lock_guard lock(mutex_);
    uint32_t index = (*line)->lineNumber() - 1;
    // The index is checked so that a line beyond the runs changes nothing.
    if (index < runs_.count()) runs_.remove(index, 1);
}

void KRHeightTree::didInsertLine(const KRNotification& notification) {
    const auto* line = notification.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
    if (!line || !*line || (*line)->deleted) return;
    std::lock_guard lock(mutex_);
    uint32_t index = (*line)->lineNumber() - 1;
    // An index equal to the count appends a line at the end.
    if (index <= runs_.count()) runs_.insert(defaultLineHeight_, index, 1);
}

float KRHeightTree::defaultLineHeight() const {
    std::lock_guard lock(mutex_);
    return defaultLineHeight_;
}

void KRHeightTree::setDefaultLineHeight(float height) {
    std::lock_guard lock(mutex_);
    if (height == defaultLineHeight_) return;
    const float old = defaultLineHeight_;
    defaultLineHeight_ = height;
    // Only runs whose height equals the old default exactly take the new one, each followed by an
    // update of the totals above it. With default 14 going to 16, runs 14×10, 20×1, 14×5 become
    // 16, 20, 16, for a total of 160 + 20 + 80 = 260.
    for (KRHeightTreeNode* node = runs_.tree().first(); node; node = Runs::Tree::next(node)) {
        if (node->height != old) continue;
        node->height = height;
        Runs::Tree::updateUpwards(node);
    }
}

uint32_t KRHeightTree::count() const {
    std::lock_guard lock(mutex_);
    return runs_.count();
}

float KRHeightTree::totalHeight() const {
    std::lock_guard lock(mutex_);
    return runs_.root() ? runs_.root()->totalHeight : 0.0f;
}

float KRHeightTree::heightOfLineAtIndex(uint32_t index) const {
    std::lock_guard lock(mutex_);
    // An index past the last line answers height 0.
    if (index >= runs_.count()) return 0.0f;
    return runs_.nodeAtIndex(index)->height;
}

void KRHeightTree::setHeight(float height, uint32_t index) {
    std::lock_guard lock(mutex_);
    if (index >= runs_.count()) return;
    // Remove and insert again, so that runs split and merge as needed.
    runs_.remove(index, 1);
    runs_.insert(height, index, 1);
}

float KRHeightTree::yOffsetOfLineAtIndex(uint32_t index) const {
    std::lock_guard lock(mutex_);
    if (!runs_.root()) return 0.0f;
    // Past the last line the answer is the bottom, the total height.
    if (index >= runs_.count()) return runs_.root()->totalHeight;
    uint32_t offset = index;
    // nodeAtIndex leaves offset as the line's position within its run. With a left total of 100,
    // height 14 and offset 2, y starts at 128 before the ancestors are added.
    const KRHeightTreeNode* node = runs_.nodeAtIndex(offset);
    float y = (node->left ? node->left->totalHeight : 0.0f) + node->height * static_cast<float>(offset);
    for (; node->parent; node = node->parent) {
        const KRHeightTreeNode* parent = node->parent;
        // Only ancestors reached from their right child lie above the line, adding their left
        // subtree and their own run.
        if (parent->right.get() == node) {
            y += (parent->left ? parent->left->totalHeight : 0.0f) +
                 parent->height * static_cast<float>(parent->count);
        }
    }
    return y;
}

KRHeightTreeNode* KRHeightTree::nodeAtYOffset(float& position) const {
    std::lock_guard lock(mutex_);
    KRHeightTreeNode* node = runs_.root();
    KR_ASSERT(node && position >= 0 && position <= node->totalHeight,
              "*position >= 0 && *position <= _root.totalHeight");
    while (true) {
        if (node->left && position < node->left->totalHeight) {
            node = node->left.get();
            continue;
        }
        if (node->left) position -= node->left->totalHeight;
        const float runHeight = node->height * static_cast<float>(node->count);
        // With no right subtree, the last run is kept even when position reaches its full height,
        // which happens at the total height.
        if (position < runHeight || !node->right) return node;
        position -= runHeight;
        node = node->right.get();
    }
}

uint32_t KRHeightTree::lineIndexAtYOffset(float& position) const {
    std::lock_guard lock(mutex_);
    if (position < 0 || !runs_.root()) {
        position = 0;
        return 0;
    }
    if (position > runs_.root()->totalHeight) {
        position = 0;
        return runs_.count();
    }
    float offset = position;
    const KRHeightTreeNode* node = nodeAtYOffset(offset);
    uint32_t line = 0;
    // A run of zero height skips the division and gives its first line.
    if (node->height > 0) {
        // Rounding may carry a position at the very end one step past the run; clamp it.
        const float whole = offset / node->height;
        // At the very bottom, whole equals the count, giving the index one past the run, which is
        // the line count when that run is the last.
        line = whole >= static_cast<float>(node->count) ? node->count : static_cast<uint32_t>(whole);
    }
    position = node->height * static_cast<float>(line) - offset;
    return indexOfNode(node) + line;
}

KRHeightTreeNode* KRHeightTree::nodeAtIndex(uint32_t& index) const {
    std::lock_guard lock(mutex_);
    return runs_.nodeAtIndex(index);
}

uint32_t KRHeightTree::indexOfNode(const KRHeightTreeNode* node) const {
    std::lock_guard lock(mutex_);
    return runs_.indexOfNode(node);
}

KRHeightTreeNode* KRHeightTree::root() const {
    std::lock_guard lock(mutex_);
    return runs_.root();
}

void KRHeightTree::insertHeight(float height, KRRange range) {
    std::lock_guard lock(mutex_);
    // The run list inserts range.length lines of this height before line range.location.
    runs_.insert(height, range.location, range.length);
}

void KRHeightTree::removeObjectsInRange(KRRange range) {
    std::lock_guard lock(mutex_);
    // The run list removes range.length lines starting at line range.location.
    runs_.remove(range.location, range.length);
}

std::string KRHeightTree::checkInvariants() const {
    std::lock_guard lock(mutex_);
    // Equal neighbours are allowed: a change of the default height does not merge runs.
    return runs_.checkInvariants(true);
}

} // namespace kr
