#pragma once

#include "aids/KRCodeEditorSnippetTabInterval.h"
#include "aids/KRCodeEditorSnippetTabStop.h"
#include "aids/KRCodeEditorSnippetTransformation.h"
#include "document/KRRange.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kr {

class KRSnippetTextEditor;

// A parsed snippet and, once inserted, the live positions of its fields. KRSnippetParser builds it; the
// editor inserts text() at insertLocation, calls fillMirrors, then moves through the fields with
// nextTab / previousTab and reports every edit the user makes with didReplaceRange, which keeps the
// intervals in step and copies the current field's text into its mirrors and transformations.
// Interval positions count UTF-16 units from the start of the inserted text.
class KRSnippetExpansion {
public:
    // The text to insert, with tabs and line ends already indented as the insertion point asks.
    const std::u16string& text() const { return text_; }
    const std::vector<KRCodeEditorSnippetTabInterval>& tabIntervals() const { return tabIntervals_; }
    // Field number → tab stop; 0 is a field that navigation never visits.
    const std::map<uint32_t, KRCodeEditorSnippetTabStop>& tabStops() const { return tabStops_; }
    const std::vector<KRCodeEditorSnippetTransformation>& transformations() const { return transformations_; }
    const std::vector<KRCodeEditorSnippetTransformation>& variableTransformations() const {
        return variableTransformations_;
    }
    // Where the caret goes when the snippet ends: $0, else the end of the text.
    uint32_t endLocation() const { return endLocation_; }
    uint32_t maxTabIndex() const { return maxTabIndex_; }

    // The numbers Tab visits, in order (every tab stop but 0).
    std::vector<uint32_t> tabStopNumbersInTabOrder() const;
    // The range of a field's first occurrence relative to the inserted text; none without that field.
    std::optional<KRRange> rangeOfTabStop(uint32_t number) const;
    // The ranges of a field's mirrors and transformations, relative to the inserted text.
    std::vector<KRRange> mirrorRangesOfTabStop(uint32_t number) const;

    // --- Once inserted ---
    uint32_t insertLocation() const { return insertLocation_; }
    void setInsertLocation(uint32_t location) { insertLocation_ = location; }
    uint32_t currentTabIndex() const { return currentTabIndex_; }

    // Copies every field's text into its mirrors and transformations once, right after insertion.
    void fillMirrors(KRSnippetTextEditor& editor);

    // The next field after the current one, which becomes current: its editor range to select. None when
    // there is no further field: the snippet should end (caret at endEditorLocation()).
    [[nodiscard]] std::optional<KRRange> nextTab();
    // The previous field, from field 2 on. Unchanged (the current field's range) from field 1 or before
    // any; none when no earlier field exists, which ends the snippet.
    [[nodiscard]] std::optional<KRRange> previousTab();
    uint32_t endEditorLocation() const { return insertLocation_ + endLocation_; }
    // The editor range of the current field, when there is one.
    std::optional<KRRange> currentEditorRange() const;

    // An edit the editor has already applied: editedRange (in the text before the edit) became
    // newLength units. True when it lay inside the current field (touching its end counts as inside): the
    // mirrors were updated. False when the snippet should end.
    [[nodiscard]] bool didReplaceRange(KRRange editedRange, uint32_t newLength, KRSnippetTextEditor& editor);

private:
    friend class KRSnippetParser;

    // A replacement of [location, location + replacedLength) by newLength units inside interval index:
    // that interval and its enclosing ones grow, later ones move, the end position follows.
    void adjustIntervals(uint32_t index, uint32_t location, uint32_t replacedLength, uint32_t newLength);
    void propagate(uint32_t number, bool initial, KRSnippetTextEditor& editor);
    void removeChildren(KRCodeEditorSnippetTabStop& tabStop);
    bool isInside(uint32_t index, uint32_t ancestor) const;
    // Replaces an interval's text in the editor and adjusts the intervals.
    void replaceInterval(uint32_t index, const std::u16string& text, KRSnippetTextEditor& editor);

    std::u16string text_;
    std::vector<KRCodeEditorSnippetTabInterval> tabIntervals_;
    std::map<uint32_t, KRCodeEditorSnippetTabStop> tabStops_;
    std::vector<KRCodeEditorSnippetTransformation> transformations_;
    std::vector<KRCodeEditorSnippetTransformation> variableTransformations_;
    uint32_t endLocation_ = 0;
    // How many intervals were written before the end position: an empty field at the same place
    // before $0 pushes it along when typed into, one after it does not.
    uint32_t intervalsBeforeEnd_ = 0;
    uint32_t maxTabIndex_ = 0;
    uint32_t insertLocation_ = 0;
    uint32_t currentTabIndex_ = 0;
    uint32_t length_ = 0; // of the inserted text as it now stands
};

} // namespace kr
