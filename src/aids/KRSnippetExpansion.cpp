/*
 * Follows an inserted snippet's fields while the user moves and types. Navigation walks tabStops_
 * in ascending number with currentTabIndex_ as the cursor, 0 meaning no field chosen yet. An edit
 * inside the current field first runs through adjustIntervals, which updates every interval range,
 * the end position and length_. propagate then reads the field back from the editor and rewrites
 * its mirrors and transformations through replaceInterval, which adjusts the intervals again after
 * each write.
 */
#include "aids/KRSnippetExpansion.h"

#include "aids/KRSnippetTextEditor.h"

#include <algorithm>

namespace kr {

std::vector<uint32_t> KRSnippetExpansion::tabStopNumbersInTabOrder() const {
    std::vector<uint32_t> numbers;
    for (const auto& [number, tabStop] : tabStops_)
        if (number != 0) numbers.push_back(number);
    return numbers;
}

std::optional<KRRange> KRSnippetExpansion::rangeOfTabStop(uint32_t number) const {
    auto it = tabStops_.find(number);
    if (it == tabStops_.end()) return std::nullopt;
    return tabIntervals_[it->second.intervalIndex].range;
}

std::vector<KRRange> KRSnippetExpansion::mirrorRangesOfTabStop(uint32_t number) const {
    std::vector<KRRange> ranges;
    auto it = tabStops_.find(number);
    if (it == tabStops_.end()) return ranges;
    const KRCodeEditorSnippetTabStop& tabStop = it->second;
    for (uint32_t i = 0; i < tabStop.mirrorIntervalIndexes.count(); ++i)
        ranges.push_back(tabIntervals_[tabStop.mirrorIntervalIndexes.unsignedIntegerAtIndex(i)].range);
    for (uint32_t i = 0; i < tabStop.transformIndexes.count(); ++i) {
        const uint32_t transform = tabStop.transformIndexes.unsignedIntegerAtIndex(i);
        ranges.push_back(tabIntervals_[transformations_[transform].intervalIndex].range);
    }
    return ranges;
}

void KRSnippetExpansion::fillMirrors(KRSnippetTextEditor& editor) {
    std::vector<uint32_t> numbers;
    for (const auto& entry : tabStops_)
        numbers.push_back(entry.first);
    for (uint32_t number : numbers)
        propagate(number, true, editor);
}

std::optional<KRRange> KRSnippetExpansion::currentEditorRange() const {
    if (currentTabIndex_ == 0) return std::nullopt;
    auto it = tabStops_.find(currentTabIndex_);
    if (it == tabStops_.end()) return std::nullopt;
    return tabIntervals_[it->second.intervalIndex].editorRangeWithInsertLocation(insertLocation_);
}

std::optional<KRRange> KRSnippetExpansion::nextTab() {
    // This takes the smallest number above the current one, so numbers need not be consecutive:
    // with $1 and $5, Tab goes to 1, then 5. Starting from 0 it skips a tab stop 0.
    auto it = tabStops_.upper_bound(currentTabIndex_);
    if (it == tabStops_.end()) return std::nullopt;
    currentTabIndex_ = it->first;
    return currentEditorRange();
}

std::optional<KRRange> KRSnippetExpansion::previousTab() {
    if (currentTabIndex_ < 2) return currentEditorRange();
    // Steps back from the current number; reaching tab stop 0 or the start of the map gives none.
    // With stops 1 and 3 and current 3, the result is field 1.
    for (auto it = tabStops_.lower_bound(currentTabIndex_); it != tabStops_.begin();) {
        --it;
        if (it->first == 0) break;
        currentTabIndex_ = it->first;
        return currentEditorRange();
    }
    return std::nullopt;
}

bool KRSnippetExpansion::didReplaceRange(KRRange editedRange, uint32_t newLength,
                                         KRSnippetTextEditor& editor) {
    const std::optional<KRRange> field = currentEditorRange();
    if (!field || editedRange.location < field->location || editedRange.end() > field->end()) return false;
    const uint32_t index = tabStops_.at(currentTabIndex_).intervalIndex;
    // The edit's location is made relative to the inserted text, the frame the intervals use.
    adjustIntervals(index, editedRange.location - insertLocation_, editedRange.length, newLength);
    propagate(currentTabIndex_, false, editor);
    return true;
}

bool KRSnippetExpansion::isInside(uint32_t index, uint32_t ancestor) const {
    for (std::optional<uint32_t> parent = tabIntervals_[index].parent; parent;
         parent = tabIntervals_[*parent].parent) {
        if (*parent == ancestor) return true;
    }
    return false;
}

void KRSnippetExpansion::adjustIntervals(uint32_t index, uint32_t location, uint32_t replacedLength,
                                         uint32_t newLength) {
    const int64_t difference = int64_t(newLength) - int64_t(replacedLength);
    // No shortcut for an equal length: the fields inside replaced text go all the same.
    const KRRange edited = tabIntervals_[index].range;
    const uint32_t editEnd = location + replacedLength;
    // The end position after the replaced text moves with it; inside it, it goes after the new text.
    auto mappedEnd = [&](uint32_t position) -> uint32_t {
        if (position >= editEnd) return static_cast<uint32_t>(int64_t(position) + difference);
        return position <= location ? position : location + newLength;
    };
    for (uint32_t j = 0; j < tabIntervals_.size(); ++j) {
        KRRange& range = tabIntervals_[j].range;
        if (j == index || isInside(index, j)) {
            range.length = static_cast<uint32_t>(int64_t(range.length) + difference);
        } else if (isInside(j, index)) {
            // What the replaced text held is gone: a mirror or transformation replaced whole takes the
            // fields of its placeholder with it; a part outside a partial replacement keeps its place.
            if (location == edited.location && replacedLength == edited.length) {
                range = {location + newLength, 0};
                continue;
            }
            // A descendant is mapped end by end. A start inside the replaced text goes after the
            // new text, an end inside it goes to the edit's start, and max keeps the length from
            // going negative. Example: with [3,7) replaced by one unit, child [2,5) becomes [2,3)
            // and child [4,6) becomes empty at 4.
            const uint32_t start = range.location <= location ? range.location
                                   : range.location >= editEnd
                                       ? static_cast<uint32_t>(range.location + difference)
                                       : location + newLength;
            const uint32_t end = range.end() <= location  ? range.end()
                                 : range.end() >= editEnd ? static_cast<uint32_t>(range.end() + difference)
                                                          : location;
            range = {start, std::max(start, end) - start};
        } else if (range.location > edited.location || (range.location == edited.location && j > index)) {
            if (range.location >= edited.end())
                range.location = static_cast<uint32_t>(int64_t(range.location) + difference);
        }
    }
    // The same tie rule applies here, using intervalsBeforeEnd_. In "${1}$0", typing "ab" into
    // field 1 moves the end from 0 to 2; in "$0${1}" it stays at 0.
    const bool endIsAfter =
        endLocation_ > edited.location || (endLocation_ == edited.location && intervalsBeforeEnd_ > index);
    if (endIsAfter) endLocation_ = mappedEnd(endLocation_);
    length_ = static_cast<uint32_t>(int64_t(length_) + difference);
}

void KRSnippetExpansion::removeChildren(KRCodeEditorSnippetTabStop& tabStop) {
    for (uint32_t i = 0; i < tabStop.childTabStopIndexes.count(); ++i) {
        auto child = tabStops_.find(tabStop.childTabStopIndexes.unsignedIntegerAtIndex(i));
        // Skipping the stop being cleared keeps the tabStop reference valid; erasing other map
        // entries does not invalidate it.
        if (child == tabStops_.end() || &child->second == &tabStop) continue;
        removeChildren(child->second);
        tabStops_.erase(child);
    }
    for (uint32_t i = 0; i < tabStop.childMirrorIndexes.count(); ++i) {
        const uint32_t mirror = tabStop.childMirrorIndexes.unsignedIntegerAtIndex(i);
        // Only the references go. The intervals themselves stay in tabIntervals_ and just stop
        // being refreshed.
        for (auto& [number, other] : tabStops_)
            other.mirrorIntervalIndexes.removeValuesIdenticalToUnsignedIntegerValue(mirror);
    }
    for (uint32_t i = 0; i < tabStop.childTransformIndexes.count(); ++i) {
        const uint32_t transform = tabStop.childTransformIndexes.unsignedIntegerAtIndex(i);
        for (auto& [number, other] : tabStops_)
            other.transformIndexes.removeValuesIdenticalToUnsignedIntegerValue(transform);
    }
    // These lists are emptied so that later edits of the same field find nothing more to remove.
    tabStop.childTabStopIndexes.removeAllValues();
    tabStop.childMirrorIndexes.removeAllValues();
    tabStop.childTransformIndexes.removeAllValues();
}

void KRSnippetExpansion::replaceInterval(uint32_t index, const std::u16string& text,
                                         KRSnippetTextEditor& editor) {
    const KRRange range = tabIntervals_[index].range;
    if (range.end() > length_) return; // never write outside the snippet
    editor.replaceRange({insertLocation_ + range.location, range.length}, text);
    adjustIntervals(index, range.location, range.length, static_cast<uint32_t>(text.size()));
}

void KRSnippetExpansion::propagate(uint32_t number, bool initial, KRSnippetTextEditor& editor) {
    auto it = tabStops_.find(number);
    if (it == tabStops_.end()) return;
    // Only on a user edit: the first one drops the placeholder's nested fields, mirrors and
    // transformations.
    if (!initial) removeChildren(it->second);
    const KRCodeEditorSnippetTabStop& tabStop = tabStops_.at(number);
    const KRRange field = tabIntervals_[tabStop.intervalIndex].range;
    if (field.end() > length_) return;
    // The text is read back from the editor rather than kept, so it includes the edit just
    // applied.
    const std::u16string text = editor.textInRange({insertLocation_ + field.location, field.length});
    // Copies: replacing an interval does not change the lists, but keep the loop independent of that.
    const KRUnsignedIntegerArray mirrors = tabStop.mirrorIntervalIndexes;
    const KRUnsignedIntegerArray transforms = tabStop.transformIndexes;
    for (uint32_t i = 0; i < mirrors.count(); ++i)
        replaceInterval(mirrors.unsignedIntegerAtIndex(i), text, editor);
    for (uint32_t i = 0; i < transforms.count(); ++i) {
        const KRCodeEditorSnippetTransformation& transformation =
            transformations_[transforms.unsignedIntegerAtIndex(i)];
        // Each write shifts later intervals, so replaceInterval reads every range fresh instead of
        // using earlier values.
        replaceInterval(transformation.intervalIndex, transformation.transformedText(text), editor);
    }
}

} // namespace kr
