#pragma once

#include "document/KRDocumentLine.h"
#include "document/KRDocumentLineTree.h"
#include "document/KRLineManager.h"
#include "document/KRRange.h"
#include "document/KRTextStorage.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// Posted with the document as the posting object, synchronously on the editing thread.
inline constexpr std::string_view KRTextDocumentWillChangeNotification =
    "KRTextDocumentWillChangeNotification";
inline constexpr std::string_view KRTextDocumentDidChangeNotification = "KRTextDocumentDidChangeNotification";
inline constexpr std::string_view KRTextDocumentDidRebuildDocumentNotification =
    "KRTextDocumentDidRebuildDocumentNotification";
inline constexpr std::string_view KRTextDocumentWillRemoveLineNotification =
    "KRTextDocumentWillRemoveLineNotification";
inline constexpr std::string_view KRTextDocumentDidRemoveLineNotification =
    "KRTextDocumentDidRemoveLineNotification";
inline constexpr std::string_view KRTextDocumentDidInsertLineNotification =
    "KRTextDocumentDidInsertLineNotification";
inline constexpr std::string_view KRTextDocumentWillChangeLineLengthNotification =
    "KRTextDocumentWillChangeLineLengthNotification";

// User-information keys: the line (KRDocumentLineRef), its former 1-based number and its new total
// length (uint32_t).
inline constexpr std::string_view KRTextDocumentLineUserInfoKey = "KRTextDocumentLineUserInfoKey";
inline constexpr std::string_view KRTextDocumentLineNumberUserInfoKey = "KRTextDocumentLineNumberUserInfoKey";
inline constexpr std::string_view KRTextDocumentLineLengthUserInfoKey = "KRTextDocumentLineLengthUserInfoKey";

// The editor's text storage: the whole text as UTF-16 plus a tree of its lines. Every operation holds the
// document's recursive lock; line notifications are posted under it, the will-change and did-change
// notifications outside it. Out-of-range look-ups answer none or 0.
class KRTextDocument {
public:
    KRTextDocument();
    ~KRTextDocument();
    KRTextDocument(const KRTextDocument&) = delete;
    KRTextDocument& operator=(const KRTextDocument&) = delete;

    // The live storage, without copying; valid until the next change. A reader on another thread must
    // hold lock() while it uses it.
    std::u16string_view text();
    void setText(std::u16string_view text);
    // As setText, keeping text's own buffer as the storage: a large file is not held twice while loading.
    void adoptText(std::u16string&& text);

    // The one editing primitive. The range must lie inside the text.
    void replaceCharactersInRange(KRRange range, std::u16string_view string);
    void insertString(std::u16string_view string, uint32_t index);
    void deleteCharactersInRange(KRRange range);

    char16_t characterAtIndex(uint32_t index) const;
    uint32_t textLength() const;
    uint32_t lineCount() const;

    KRDocumentLineRef documentLineAtIndex(uint32_t index) const;
    uint32_t indexOfDocumentLine(const KRDocumentLine* line) const;
    KRDocumentLineRef documentLineFromLocation(uint32_t location) const;
    uint32_t locationOfDocumentLine(const KRDocumentLine* line) const;

    std::optional<std::u16string> stringOfLine(const KRDocumentLine* line) const;
    std::optional<std::u16string> stringOfLineIncludingDelimiter(const KRDocumentLine* line) const;
    std::optional<std::u16string> stringOfLineAtIndex(uint32_t index) const;
    std::optional<std::u16string> stringOfLineIncludingDelimiterAtIndex(uint32_t index) const;
    // A copy of the range, which must lie inside the text; text() is the copy-free whole.
    std::u16string substringWithRange(KRRange range) const;

    // The document's re-entrant lock, for readers that need several calls to see one state.
    std::recursive_mutex& lock() const { return mutex_; }

    KRDocumentLineTree& lineTree() { return *lineTree_; }
    KRLineManager& lineManager() { return *lineManager_; }
    // The storage itself, for the line manager; callers hold the lock.
    KRTextStorage& completeText() { return completeText_; }

private:
    // Runs change under the lock, between the will-change and did-change notifications.
    template <typename Change>
    void changeAnnounced(Change change);

    mutable std::recursive_mutex mutex_;
    KRTextStorage completeText_;
    std::unique_ptr<KRDocumentLineTree> lineTree_;
    std::unique_ptr<KRLineManager> lineManager_;
};

} // namespace kr
