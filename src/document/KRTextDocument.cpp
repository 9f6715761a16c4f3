/*
 * Keeps the document's UTF-16 text in a gap-buffered storage and its line tree in step with it.
 * Every edit goes through replaceCharactersInRange, which changes the storage first and then tells
 * the line manager, all under the recursive mutex and between the will-change and did-change
 * posts. Replacing the whole text, or adopting a new buffer, rebuilds the lines instead of
 * patching them. Readers take the same mutex, so a query never sees a text and a line tree from
 * different edits.
 */
#include "document/KRTextDocument.h"

#include "foundation/KRAssert.h"
#include "foundation/KRNotificationCenter.h"

namespace kr {

// The line manager is handed the tree's pointer. This works because lineTree_ is declared before
// lineManager_, so the tree exists by the time the manager is built.
KRTextDocument::KRTextDocument()
    : lineTree_(std::make_unique<KRDocumentLineTree>(this)),
      lineManager_(std::make_unique<KRLineManager>(this, lineTree_.get())) {}

KRTextDocument::~KRTextDocument() = default;

std::u16string_view KRTextDocument::text() {
    std::lock_guard lock(mutex_);
    // contiguous() moves the gap to the end of the buffer, so even this read writes the storage
    // and must hold the lock. The returned view outlives the lock_guard.
    return completeText_.contiguous();
}

template <typename Change>
void KRTextDocument::changeAnnounced(Change change) {
    auto& center = KRNotificationCenter::defaultCenter();
    // The will-change post comes before the lock is taken, and the did-change post after it is
    // released, so those observers run without the document's mutex held. Line notifications
    // triggered inside change() run under it.
    center.post(KRTextDocumentWillChangeNotification, this);
    {
        std::lock_guard lock(mutex_);
        change();
    }
    center.post(KRTextDocumentDidChangeNotification, this);
}

void KRTextDocument::setText(std::u16string_view text) {
    // The range covers the whole text, so replaceCharactersInRange takes its rebuild branch. An
    // empty document given an empty string posts nothing.
    replaceCharactersInRange({0, textLength()}, text);
}

void KRTextDocument::adoptText(std::u16string&& text) {
    // Both the old and the new text are empty, so there is no change to announce. Otherwise the
    // storage takes over text's buffer and the lines are rebuilt from scratch.
    if (textLength() == 0 && text.empty()) return;
    changeAnnounced([&] {
        completeText_.adopt(std::move(text));
        lineManager_->rebuild();
    });
}

void KRTextDocument::replaceCharactersInRange(KRRange range, std::u16string_view string) {
    const uint32_t length = textLength();
    // Checked before anything is announced or changed, so a bad range leaves nothing half-done.
    KR_ASSERT(range.location <= length && range.length <= length - range.location,
              "NSMaxRange(range) <= [self textLength]");
    // An empty range replaced by an empty string is no change at all, so neither notification is
    // posted.
    if (range.length == 0 && string.empty()) return;

    changeAnnounced([&] {
        // A replacement of everything goes through assign and a full rebuild rather than
        // erase-then-insert. For a 5-unit text, range {0, 5} rebuilds, while {0, 4} takes the
        // patch path.
        if (range.location == 0 && range.length == completeText_.length()) {
            completeText_.assign(string);
            lineManager_->rebuild();
        } else {
            // The text always changes before the tree is told.
            if (range.length > 0) {
                completeText_.erase(range.location, range.length);
                // removeRange receives the range in the text as it was before the edit, since the
                // insertion below has not happened yet.
                lineManager_->removeRange(range);
            }
            if (!string.empty()) {
                // The insertion starts where the erased units began. For {3, 2} replaced by "xyz",
                // units 3–4 go and the three new units start at 3.
                completeText_.insert(range.location, string);
                lineManager_->insertText(string, range.location);
            }
        }
    });
}

void KRTextDocument::insertString(std::u16string_view string, uint32_t index) {
    replaceCharactersInRange({index, 0}, string);
}

void KRTextDocument::deleteCharactersInRange(KRRange range) {
    replaceCharactersInRange(range, {});
}

char16_t KRTextDocument::characterAtIndex(uint32_t index) const {
    std::lock_guard lock(mutex_);
    // An index at or past the end answers 0 instead of reading into the gap.
    return index < completeText_.length() ? completeText_.at(index) : 0;
}

uint32_t KRTextDocument::textLength() const {
    std::lock_guard lock(mutex_);
    return completeText_.length();
}

uint32_t KRTextDocument::lineCount() const {
    std::lock_guard lock(mutex_);
    return lineTree_->lineCount();
}

KRDocumentLineRef KRTextDocument::documentLineAtIndex(uint32_t index) const {
    std::lock_guard lock(mutex_);
    return lineTree_->documentLineAtIndex(index);
}

uint32_t KRTextDocument::indexOfDocumentLine(const KRDocumentLine* line) const {
    std::lock_guard lock(mutex_);
    return line && !line->deleted ? KRDocumentLineTree::indexOfDocumentLine(line) : 0;
}

KRDocumentLineRef KRTextDocument::documentLineFromLocation(uint32_t location) const {
    std::lock_guard lock(mutex_);
    // The end of the text itself (location == length) also answers none, and so does every
    // location of an empty text.
    if (location >= completeText_.length()) return nullptr;
    return lineTree_->documentLineFromLocation(location);
}

uint32_t KRTextDocument::locationOfDocumentLine(const KRDocumentLine* line) const {
    std::lock_guard lock(mutex_);
    return KRDocumentLineTree::locationOfDocumentLine(line);
}

std::optional<std::u16string> KRTextDocument::stringOfLine(const KRDocumentLine* line) const {
    std::lock_guard lock(mutex_);
    if (!line || line->deleted) return std::nullopt;
    // This is the line without its delimiter: length() here, against totalLength in the variant
    // below.
    return completeText_.copy(KRDocumentLineTree::locationOfDocumentLine(line), line->length());
}

std::optional<std::u16string>
KRTextDocument::stringOfLineIncludingDelimiter(const KRDocumentLine* line) const {
    std::lock_guard lock(mutex_);
    if (!line || line->deleted) return std::nullopt;
    return completeText_.copy(KRDocumentLineTree::locationOfDocumentLine(line), line->totalLength);
}

std::optional<std::u16string> KRTextDocument::stringOfLineAtIndex(uint32_t index) const {
    std::lock_guard lock(mutex_);
    // The recursive mutex lets stringOfLine lock again. Holding it across both calls keeps the
    // line from changing between the look-up and the copy. A null line answers none.
    return stringOfLine(lineTree_->documentLineAtIndex(index).get());
}

std::optional<std::u16string> KRTextDocument::stringOfLineIncludingDelimiterAtIndex(uint32_t index) const {
    std::lock_guard lock(mutex_);
    return stringOfLineIncludingDelimiter(lineTree_->documentLineAtIndex(index).get());
}

std::u16string KRTextDocument::substringWithRange(KRRange range) const {
    std::lock_guard lock(mutex_);
    // The storage's copy asserts that the range lies inside the text.
    return completeText_.copy(range.location, range.length);
}

} // namespace kr
