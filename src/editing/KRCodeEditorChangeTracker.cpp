/*
 * Gathers the effect of one document edit from the document's rebuild, line-removal,
 * line-insertion and line-length notifications. begin() clears the record and end() returns what
 * the handlers collected, so the two calls must bracket the edit. Each handler sets flags, counts
 * insertions and removals, and lowers the smallest affected 0-based line index. A length change
 * also drops that line's cached layout straight away.
 */
#include "editing/KRCodeEditorChangeTracker.h"

#include "document/KRTextDocument.h"
#include "editing/KRCodeEditorLayoutCache.h"

#include <algorithm>

namespace kr {
namespace {

// Keeps the smallest index seen during the change. An empty field takes the first index, and later
// ones can only lower it: removals at 7 and then 3 leave 3.
void lower(std::optional<KRLineIndex>& field, KRLineIndex index) {
    field = field ? std::min(*field, index) : index;
}

} // namespace

KRCodeEditorChangeTracker::KRCodeEditorChangeTracker(KRTextDocument& document,
                                                     KRCodeEditorLayoutCache& layoutCache)
    : layoutCache_(layoutCache) {
    auto& center = KRNotificationCenter::defaultCenter();
    rebuildObserver_ = center.addObserver(KRTextDocumentDidRebuildDocumentNotification, &document,
                                          [this](const KRNotification&) { change_.didRebuild = true; });
    removeObserver_ = center.addObserver(KRTextDocumentDidRemoveLineNotification, &document,
                                         [this](const KRNotification& n) { didRemoveLine(n); });
    insertObserver_ = center.addObserver(KRTextDocumentDidInsertLineNotification, &document,
                                         [this](const KRNotification& n) { didInsertLine(n); });
    lengthObserver_ = center.addObserver(KRTextDocumentWillChangeLineLengthNotification, &document,
                                         [this](const KRNotification& n) { willChangeLineLength(n); });
}

void KRCodeEditorChangeTracker::begin() {
    change_ = {};
}

KRCodeEditorChange KRCodeEditorChangeTracker::end() {
    return change_;
}

void KRCodeEditorChangeTracker::didRemoveLine(const KRNotification& notification) {
    const uint32_t* number = notification.userInfo.get<uint32_t>(KRTextDocumentLineNumberUserInfoKey);
    // The notification carries the removed line's former 1-based number. A missing or zero number
    // is ignored, since subtracting 1 from zero would wrap to a huge index.
    if (!number || *number == 0) return;
    change_.didDeleteLine = true;
    ++change_.changeCount;
    KRLineIndex index(*number - 1);
    lower(change_.minChangedLine, index);
    lower(change_.minDeletedLine, index);
}

void KRCodeEditorChangeTracker::didInsertLine(const KRNotification& notification) {
    const KRDocumentLineRef* line =
        notification.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
    if (!line || !*line) return;
    change_.didInsertLine = true;
    ++change_.changeCount;
    KRLineIndex index((*line)->lineNumber() - 1);
    lower(change_.minChangedLine, index);
    lower(change_.minInsertedLine, index);
}

void KRCodeEditorChangeTracker::willChangeLineLength(const KRNotification& notification) {
    const KRDocumentLineRef* line =
        notification.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
    if (!line || !*line) return;
    KRLineIndex index((*line)->lineNumber() - 1);
    // This is done before the length changes, so a stale layout is never kept for the re-sized
    // line. Shifting the other lines' entries waits until the change is complete.
    layoutCache_.removeCacheEntryForLineAtIndex(index.value);
    lower(change_.minChangedLine, index);
}

} // namespace kr
