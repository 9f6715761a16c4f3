// The selection of the content model: clamping, navigation, words, counts and the text-input positions.
#include "editing/KRCodeEditorContentModel.h"

#include "document/KRTextDocument.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace kr {

using namespace std::chrono_literals;

namespace {

// UTF-16 surrogate tests: high units D800–DBFF lead a supplementary code point, and low units
// DC00–DFFF trail it.
bool isHigh(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// A mark that belongs to the character before it (combining marks, joiners, variation selectors).
bool isExtending(UChar32 c) {
    int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
           c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

// Reads the code point starting at unit i by joining a high surrogate with a following low one. A
// lone surrogate, or a low surrogate read on its own, comes back as the bare unit. i must be below
// text.size().
UChar32 codePointAt(std::u16string_view text, uint32_t i) {
    if (isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1]))
        return U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
    return text[i];
}

// Whether a word character: letters, marks, digits and the connector punctuation of identifiers.
bool isWordCharacter(UChar32 c) {
    return u_isalnum(c) || u_charType(c) == U_NON_SPACING_MARK || c == u'_';
}

// Separators for the word count in counts(); line breaks are listed beside the Unicode whitespace
// test.
bool isWhitespaceOrPunctuation(UChar32 c) {
    return u_isUWhiteSpace(c) || u_ispunct(c) || c == u'\n' || c == u'\r';
}

} // namespace

// True when a caret at offset would fall inside an indivisible pair: between the two halves of a
// surrogate pair, or between the CR and LF of a CRLF break. Offset 0 and offsets at or past the
// text length never split anything. Its callers here hold the document lock.
bool KRCodeEditorContentModel::splitsPair(uint32_t offset) const {
    if (offset == 0 || offset >= document_->textLength()) return false;
    char16_t before = document_->characterAtIndex(offset - 1), at = document_->characterAtIndex(offset);
    return (isHigh(before) && isLow(at)) || (before == u'\r' && at == u'\n');
}

// Forces a selection into [0, length − 1] and keeps both ends off split pairs. With length 10
// (maximum 9), {5, 4} stays as is, {5, 5} becomes {5, 0}, and {20, 3} becomes {9, 0}.
KRRange KRCodeEditorContentModel::clampedSelection(KRRange range) const {
    std::lock_guard lock(document_->lock());
    const uint32_t length = document_->textLength();
    const uint32_t maximum = length > 0 ? length - 1 : 0;
    uint32_t l = std::min(range.location, maximum);
    uint32_t n = range.length;
    if (n > maximum - l) n = 0; // a selection reaching the terminator collapses to its start
    // end is taken before l can move back, so pulling the start off a pair widens the selection
    // instead of shifting it.
    uint32_t end = l + n;
    if (splitsPair(l)) --l;
    if (n == 0) return {l, 0};
    // An end inside a pair grows past the pair when that stays at or below maximum, and otherwise
    // shrinks to before it. The check that follows keeps a shrunken end from passing the start.
    if (splitsPair(end)) end = end + 1 <= maximum ? end + 1 : end - 1;
    if (end < l) end = l;
    return {l, end - l};
}

// Like clampedSelection, but an edit range is trimmed instead of collapsed. With maximum 9, {7,
// 10} becomes {7, 2}, and a location past maximum gives an empty range at maximum. Both ends widen
// outward over split pairs, and the end is then capped at maximum again.
KRRange KRCodeEditorContentModel::clampedEditRange(KRRange range) const {
    std::lock_guard lock(document_->lock());
    const uint32_t length = document_->textLength();
    const uint32_t maximum = length > 0 ? length - 1 : 0;
    uint32_t l = std::min(range.location, maximum);
    uint32_t end = range.location > maximum ? l : l + std::min(range.length, maximum - l);
    if (splitsPair(l)) --l;
    if (splitsPair(end)) ++end;
    if (end > maximum) end = maximum;
    return {l, end - l};
}

void KRCodeEditorContentModel::setSelectedRange(KRRange range, bool animated, bool notify) {
    // Asking for the range already selected changes nothing except bringing up the edit menu.
    if (range == selectedRange_) {
        showingEditMenu_ = true;
        if (observer_) observer_->setNeedsLayout();
        return;
    }
    const KRRange old = selectedRange_;
    if (notify && observer_) observer_->selectionWillChange();
    KRRange clamped = clampedSelection(range);
    // Records which end moved. activeEnd() treats the start as the active end when the location
    // changed, and the end otherwise.
    startOfSelectionChanged_ = clamped.location != old.location;
    selectedRange_ = clamped;
    if (notify && observer_) observer_->selectionDidChange();
    if (observer_) {
        observer_->setNeedsLayout();
        if (old.length > 0 || clamped.length > 0) {
            auto lines = [&](KRRange r) {
                KRLineIndex first = physicalLineNumberForLocation(r.location);
                KRLineIndex last = physicalLineNumberForLocation(r.end());
                return std::make_pair(first, last);
            };
            std::pair<KRLineIndex, KRLineIndex> span;
            if (old.length > 0 && clamped.length > 0) {
                auto a = lines(old), b = lines(clamped);
                span = {std::min(a.first, b.first), std::max(a.second, b.second)};
            } else {
                span = lines(old.length > 0 ? old : clamped);
            }
            observer_->setNeedsDisplay(KRRedrawRequest::lines(span.first, span.second));
        }
    }
    zoomAnimated_ = animated;
    // The zoom call is scheduled 300 ms out for an animated change and 30 ms otherwise.
    zoomCall_->schedule(animated ? 300ms : 30ms);
    // Every real change hides the edit menu. Callers that want it shown, such as doSelect and
    // doSelectAll, set the flag after this call.
    showingEditMenu_ = false;
    if (observer_) observer_->codeEditorContentViewSelectionDidChange();
    selectionDidChangeForCompletion();
}

void KRCodeEditorContentModel::applySelection(KRRange range, bool notify) {
    // Always applies, even when equal, without the edit-menu rule of a repeated selection.
    selectedRange_ = {range.location + 1, 0};
    // The seeded caret one past range.location never equals range, so setSelectedRange takes its
    // full path. Because the seed has no length, it adds no old lines to the redraw, and
    // startOfSelectionChanged_ is compared against the seeded location.
    setSelectedRange(range, false, notify);
}

// The caret end followed by navigation and position reporting: the start when the last change
// moved the location, the end otherwise.
uint32_t KRCodeEditorContentModel::activeEnd() const {
    return startOfSelectionChanged_ ? selectedRange_.location : selectedRange_.end();
}

// Returns the user-perceived character around offset: a surrogate pair, a CRLF, or a base followed
// by its extending marks. An offset at or past the text end gives an empty range there. Example:
// with 'e' at 4 and U+0301 at 5, offset 5 walks back to 4 and then forward over the mark, giving
// {4, 2}.
KRRange KRCodeEditorContentModel::composedCharacterRangeAtIndex(uint32_t offset) const {
    std::lock_guard lock(document_->lock());
    std::u16string_view text = document_->text();
    if (offset >= text.size()) return {offset, 0};
    uint32_t start = offset;
    // An offset on the second half of a pair moves back to the pair's first unit.
    if (start > 0 && ((isLow(text[start]) && isHigh(text[start - 1])) ||
                      (text[start] == u'\n' && text[start - 1] == u'\r')))
        --start;
    // Back from a mark to its base.
    while (start > 0 && isExtending(codePointAt(text, start))) {
        uint32_t previous = start - 1;
        if (previous > 0 && isLow(text[previous]) && isHigh(text[previous - 1])) --previous;
        // A mark after a line break is not attached to the break; the walk stops and the mark
        // stays its own base.
        if (text[previous] == u'\n' || text[previous] == u'\r') break;
        start = previous;
    }
    uint32_t end = start;
    // A CRLF is one character made of two units.
    if (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') return {start, 2};
    end += U_IS_SUPPLEMENTARY(codePointAt(text, end)) ? 2 : 1;
    // Takes the base plus every following extending code point, each one or two units wide.
    while (end < text.size() && isExtending(codePointAt(text, end)))
        end += U_IS_SUPPLEMENTARY(codePointAt(text, end)) ? 2 : 1;
    return {start, end - start};
}

// Moves the caret to the first non-blank of its line, or to the line start when the caret is
// already at or before that point. On "    foo", a caret at column 6 goes to column 4, a caret at
// column 4 goes to column 0, and a caret at column 0 stays put.
void KRCodeEditorContentModel::gotoLineStart() {
    KRDocumentLineRef line = document_->documentLineFromLocation(selectedRange_.location);
    if (!line) return;
    const uint32_t start = document_->locationOfDocumentLine(line.get());
    const uint32_t caret = selectedRange_.location;
    if (caret == start) return;
    uint32_t f = start;
    const uint32_t end = start + line->length();
    while (f < end && (document_->characterAtIndex(f) == u' ' || document_->characterAtIndex(f) == u'\t'))
        ++f;
    // Any composition in progress is ended before the caret moves, and the typed-key memory is
    // dropped after.
    unmarkText();
    setSelectedRange({f < caret ? f : start, 0});
    forgetTypedKeys();
}

// Targets the line start plus the line length; a caret already there or beyond is left alone.
void KRCodeEditorContentModel::gotoLineEnd() {
    KRDocumentLineRef line = document_->documentLineFromLocation(selectedRange_.location);
    if (!line) return;
    const uint32_t end = document_->locationOfDocumentLine(line.get()) + line->length();
    if (selectedRange_.location >= end) return;
    unmarkText();
    setSelectedRange({end, 0});
    forgetTypedKeys();
}

// With a selection, every direction except backward starts from its end, and backward starts from
// its start; the selection then collapses to a caret at the target. A nullopt target, such as
// moving right from the last position, leaves everything as it is.
void KRCodeEditorContentModel::moveCursor(KRTextDirection direction, KRTextGranularity granularity) {
    uint32_t from = selectedRange_.location;
    if (selectedRange_.length > 0 && direction != KRTextDirection::backward) from = selectedRange_.end();
    std::optional<KRCodeEditorTextPosition> target;
    if (granularity == KRTextGranularity::character) {
        target = positionFromPosition({from}, direction, 1);
    } else {
        target = positionFromPositionToBoundary({from}, granularity, direction);
    }
    if (!target) return;
    unmarkText();
    setSelectedRange({target->index, 0});
    forgetTypedKeys();
}

// Finds the word touching offset within its own line. It tries the unit at offset first and then
// the one before it, so a caret just after "foo" still finds "foo". If both fail, it returns the
// composed character at offset, unless offset is the last unit or beyond. An empty or missing line
// gives nullopt. Results are in document offsets.
std::optional<KRRange> KRCodeEditorContentModel::rangeForWordAtIndex(uint32_t offset) const {
    std::lock_guard lock(document_->lock());
    KRDocumentLineRef line = document_->documentLineFromLocation(offset);
    if (!line || line->length() == 0) return std::nullopt;
    const uint32_t start = document_->locationOfDocumentLine(line.get());
    std::u16string_view text = document_->text().substr(start, line->length());
    auto wordAt = [&](uint32_t i) -> std::optional<KRRange> {
        if (i >= text.size() || !isWordCharacter(codePointAt(text, i))) return std::nullopt;
        uint32_t a = i, b = i;
        // Walks left one code point at a time, stepping over a whole surrogate pair, until it
        // meets a non-word code point.
        while (a > 0) {
            uint32_t p = a - 1;
            if (p > 0 && isLow(text[p]) && isHigh(text[p - 1])) --p;
            if (!isWordCharacter(codePointAt(text, p))) break;
            a = p;
        }
        while (b < text.size() && isWordCharacter(codePointAt(text, b)))
            b += U_IS_SUPPLEMENTARY(codePointAt(text, b)) ? 2 : 1;
        return KRRange{start + a, b - a};
    };
    const uint32_t column = offset - start;
    if (auto word = wordAt(column)) return word;
    if (column > 0)
        if (auto word = wordAt(column - 1)) return word;
    if (offset + 1 < document_->textLength()) return composedCharacterRangeAtIndex(offset);
    return std::nullopt;
}

// Selects the word at the caret and then shows the edit menu, which setSelectedRange would
// otherwise have hidden. Nothing happens when no range is found.
void KRCodeEditorContentModel::doSelect() {
    if (auto word = rangeForWordAtIndex(selectedRange_.location)) {
        setSelectedRange(*word);
        showingEditMenu_ = true;
    }
}

// Selects everything but the terminator. Forcing startOfSelectionChanged_ makes activeEnd() the
// start, at 0.
void KRCodeEditorContentModel::doSelectAll() {
    const uint32_t length = textLength();
    setSelectedRange({0, length > 0 ? length - 1 : 0});
    startOfSelectionChanged_ = true;
    showingEditMenu_ = true;
}

// Reports the active end as the line's own number, a display column measured with tabs expanded,
// and the raw UTF-16 offset from the line start. If no line is found, a default position is
// returned.
KRCaretPosition KRCodeEditorContentModel::currentPosition() const {
    std::lock_guard lock(document_->lock());
    const uint32_t p = activeEnd();
    KRDocumentLineRef line = document_->documentLineFromLocation(p);
    if (!line) return {};
    const uint32_t start = document_->locationOfDocumentLine(line.get());
    KRCaretPosition position;
    position.line = KRLineNumber(line->lineNumber());
    position.column = lengthWithExpandedTabs(document_->substringWithRange({start, p - start}), 0);
    position.offset = p - start;
    return position;
}

// The character count subtracts one unit per line from the text length. The word count adds one
// each time a non-separator code point follows a separator or the start, so "a, b" counts 2 words.
KRTextCounts KRCodeEditorContentModel::counts() const {
    std::lock_guard lock(document_->lock());
    KRTextCounts counts;
    counts.lines = document_->lineCount();
    counts.characters = document_->textLength() - counts.lines;
    std::u16string_view text = document_->text();
    bool inWord = false;
    for (uint32_t i = 0; i < text.size();) {
        UChar32 c = codePointAt(text, i);
        bool separator = isWhitespaceOrPunctuation(c);
        if (!separator && !inWord) ++counts.words;
        inWord = !separator;
        i += U_IS_SUPPLEMENTARY(c) ? 2 : 1;
    }
    return counts;
}

// Zero-based line index for an offset, or 0 when the document finds no line.
KRLineIndex KRCodeEditorContentModel::physicalLineNumberForLocation(uint32_t offset) const {
    std::lock_guard lock(document_->lock());
    KRDocumentLineRef line = document_->documentLineFromLocation(offset);
    return line ? KRLineIndex(line->lineNumber() - 1) : KRLineIndex(0);
}

// --- Text input ---

bool KRCodeEditorContentModel::hasText() const {
    // Reports text only when the caret is off offset 0 and the document holds more than its final
    // unit.
    return selectedRange_.location != 0 && document_->textLength() > 1;
}

// Sets the selection without the will/did notifications. The edit menu shows exactly when the new
// range has length.
void KRCodeEditorContentModel::setSelectedTextRange(KRCodeEditorTextRange range) {
    setSelectedRange(range.range, true, false);
    showingEditMenu_ = selectedRange_.length > 0;
    if (observer_) observer_->setNeedsLayout();
}

std::optional<KRCodeEditorTextRange> KRCodeEditorContentModel::markedTextRange() const {
    if (!markedRange_) return std::nullopt;
    return KRCodeEditorTextRange{*markedRange_};
}

// Starting a composition replaces the selection with text and places the marked range so it ends
// at the resulting caret, with its start floored at 0; later calls replace the marked range in
// place. Empty text ends the composition. selected is relative to the marked text and clipped to
// it: for "abc" with {1, 5}, the selection becomes marked start + 1 with length 2. The selection
// is stored directly, skipping setSelectedRange's notifications, zoom and menu handling.
void KRCodeEditorContentModel::setMarkedText(std::u16string_view text, std::optional<KRRange> selected) {
    const uint32_t length = static_cast<uint32_t>(text.size());
    if (!markedRange_) {
        replaceRange(selectedRange_, text, false);
        const uint32_t caret = selectedRange_.location;
        markedRange_ = KRRange{caret >= length ? caret - length : 0, length};
    } else {
        replaceRange(*markedRange_, text, false);
        markedRange_->length = length;
    }
    if (markedRange_->length == 0 && text.empty()) {
        // Composition cancelled: nothing is marked any more.
        if (observer_) observer_->markedTextRangeWillChange();
        markedRange_.reset();
        if (observer_) observer_->markedTextRangeDidChange();
        return;
    }
    KRRange selection{markedRange_->location, 0};
    if (selected && selected->location != KRNotFound) {
        uint32_t l = std::min(selected->location, length);
        selection = {markedRange_->location + l, std::min(selected->length, length - l)};
    }
    selectedRange_ = clampedSelection(selection);
    if (observer_) {
        observer_->setNeedsLayout();
        observer_->setNeedsDisplay(
            KRRedrawRequest::lines(physicalLineNumberForLocation(markedRange_->location),
                                   physicalLineNumberForLocation(markedRange_->end())));
    }
}

// Ending a composition keeps the inserted text. Only the mark is dropped, and the lines it covered
// are redrawn.
void KRCodeEditorContentModel::unmarkText() {
    if (!markedRange_) return;
    if (observer_) observer_->markedTextRangeWillChange();
    KRRange old = *markedRange_;
    markedRange_.reset();
    if (observer_) {
        observer_->markedTextRangeDidChange();
        observer_->setNeedsLayout();
        observer_->setNeedsDisplay(KRRedrawRequest::lines(physicalLineNumberForLocation(old.location),
                                                          physicalLineNumberForLocation(old.end())));
    }
}

// The last position before the terminator, or 0 for empty text.
KRCodeEditorTextPosition KRCodeEditorContentModel::endOfDocument() const {
    const uint32_t length = textLength();
    return {length > 0 ? length - 1 : 0};
}

KRCodeEditorTextRange KRCodeEditorContentModel::textRangeFromPosition(KRCodeEditorTextPosition from,
                                                                      KRCodeEditorTextPosition to) const {
    uint32_t a = std::min(from.index, to.index), b = std::max(from.index, to.index);
    return {{a, b - a}};
}

std::optional<KRCodeEditorTextPosition>
KRCodeEditorContentModel::positionFromPosition(KRCodeEditorTextPosition position, int32_t offset) const {
    // Computed in 64 bits so a negative offset cannot wrap; positions outside [0, textLength) give
    // nullopt.
    int64_t result = static_cast<int64_t>(position.index) + offset;
    if (result < 0 || result >= static_cast<int64_t>(textLength())) return std::nullopt;
    return KRCodeEditorTextPosition{static_cast<uint32_t>(result)};
}

// Right and left step over whole composed characters and ignore offset. Right gives nullopt from
// length − 1 onward. Up and down go through geometry: from the caret origin, half a line up lands
// in the previous line and 1.5 lines down lands in the next, each extra offset adding one line.
// With height 20 and offset 3, down adds 30 + 40 = 70.
std::optional<KRCodeEditorTextPosition>
KRCodeEditorContentModel::positionFromPosition(KRCodeEditorTextPosition position, KRTextDirection direction,
                                               int32_t offset) {
    const uint32_t i = position.index;
    const uint32_t length = textLength();
    const float height = geometry_->characterSize().height;
    switch (direction) {
    case KRTextDirection::right: {
        if (i + 1 >= length) return std::nullopt;
        KRRange c = composedCharacterRangeAtIndex(i);
        uint32_t next = std::max(i + 1, c.end());
        return KRCodeEditorTextPosition{std::min(next, length - 1)};
    }
    case KRTextDirection::left: {
        if (i < 1) return std::nullopt;
        return KRCodeEditorTextPosition{composedCharacterRangeAtIndex(i - 1).location};
    }
    case KRTextDirection::up: {
        KRPoint p = geometry_->caretOriginForCursorIndex(i);
        p.y -= height * 0.5f + (offset > 1 ? static_cast<float>(offset - 1) * height : 0);
        // The point is mapped back to an index, and that index is clamped so it cannot sit inside
        // a pair.
        return KRCodeEditorTextPosition{clampedSelection({geometry_->closestIndexToPoint(p), 0}).location};
    }
    case KRTextDirection::down: {
        KRPoint p = geometry_->caretOriginForCursorIndex(i);
        p.y += height * 1.5f + (offset > 1 ? static_cast<float>(offset - 1) * height : 0);
        return KRCodeEditorTextPosition{clampedSelection({geometry_->closestIndexToPoint(p), 0}).location};
    }
    default:
        return std::nullopt;
    }
}

int32_t KRCodeEditorContentModel::offsetFromPosition(KRCodeEditorTextPosition from,
                                                     KRCodeEditorTextPosition to) const {
    // The 64-bit difference is narrowed to int32.
    return static_cast<int32_t>(static_cast<int64_t>(to.index) - static_cast<int64_t>(from.index));
}

std::optional<KRCodeEditorTextRange>
KRCodeEditorContentModel::rangeEnclosingPosition(KRCodeEditorTextPosition position,
                                                 KRTextGranularity granularity, KRTextDirection direction) {
    // Line granularity uses the wrapped layout line, paragraph uses the document line, character
    // uses the composed character, and any other granularity uses the whole text without its
    // terminator. For words, backward and left look at the unit before position, and a non-word
    // unit there has no enclosing word.
    const uint32_t c = position.index;
    if (granularity == KRTextGranularity::line) {
        auto range = geometry_->rangeOfLineContainingPosition(c);
        if (!range) return std::nullopt;
        return KRCodeEditorTextRange{*range};
    }
    if (granularity == KRTextGranularity::word) {
        const bool backward = direction == KRTextDirection::backward || direction == KRTextDirection::left;
        if (textLength() <= 1) return std::nullopt;
        uint32_t at = backward && c > 0 ? c - 1 : c;
        std::lock_guard lock(document_->lock());
        std::u16string_view text = document_->text();
        if (at >= text.size() || !isWordCharacter(codePointAt(text, at))) return std::nullopt;
        auto word = rangeForWordAtIndex(at);
        if (!word) return std::nullopt;
        if (backward && c == word->location) return std::nullopt;
        if (!backward && c == word->end()) return std::nullopt;
        return KRCodeEditorTextRange{*word};
    }
    if (granularity == KRTextGranularity::paragraph) {
        KRDocumentLineRef line = document_->documentLineFromLocation(c);
        if (!line) return std::nullopt;
        return KRCodeEditorTextRange{{document_->locationOfDocumentLine(line.get()), line->length()}};
    }
    if (granularity == KRTextGranularity::character) {
        return KRCodeEditorTextRange{composedCharacterRangeAtIndex(c)};
    }
    const uint32_t length = textLength();
    return KRCodeEditorTextRange{{0, length > 0 ? length - 1 : 0}};
}

// Line, paragraph and document boundaries are the end or start of the enclosing range, chosen by
// direction. Other non-word granularities fall back to a one-character step.
std::optional<KRCodeEditorTextPosition> KRCodeEditorContentModel::positionFromPositionToBoundary(
    KRCodeEditorTextPosition position, KRTextGranularity granularity, KRTextDirection direction) {
    const bool forward = direction == KRTextDirection::forward || direction == KRTextDirection::right ||
                         direction == KRTextDirection::down;
    if (granularity == KRTextGranularity::line) {
        auto range = rangeEnclosingPosition(position, granularity, direction);
        if (!range) return std::nullopt;
        return forward ? range->end() : range->start();
    }
    if (granularity == KRTextGranularity::word) {
        // The next word end going forward, the previous word start going back.
        std::lock_guard lock(document_->lock());
        std::u16string_view text = document_->text();
        const uint32_t maximum = text.empty() ? 0 : static_cast<uint32_t>(text.size()) - 1;
        uint32_t i = std::min(position.index, maximum);
        // Word steps move one UTF-16 unit at a time and never reach the terminator. Forward skips
        // non-word units and then word units, so from 3 in "foo  bar" followed by the terminator
        // it stops at 8. Backward mirrors this to the previous word's start. The result is clamped
        // off split pairs.
        if (forward) {
            while (i < maximum && !isWordCharacter(codePointAt(text, i)))
                ++i;
            while (i < maximum && isWordCharacter(codePointAt(text, i)))
                ++i;
        } else {
            while (i > 0 && !isWordCharacter(codePointAt(text, i - 1)))
                --i;
            while (i > 0 && isWordCharacter(codePointAt(text, i - 1)))
                --i;
        }
        return KRCodeEditorTextPosition{clampedSelection({i, 0}).location};
    }
    if (granularity == KRTextGranularity::paragraph || granularity == KRTextGranularity::document) {
        auto range = rangeEnclosingPosition(position, granularity, direction);
        if (!range) return std::nullopt;
        return forward ? range->end() : range->start();
    }
    return positionFromPosition(position, forward ? KRTextDirection::right : KRTextDirection::left, 1);
}

} // namespace kr
