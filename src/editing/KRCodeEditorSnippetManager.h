#pragma once

#include "aids/KRSnippetExpansion.h"
#include "aids/KRSnippetTextEditor.h"
#include "document/KRRange.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class KRCodeEditorContentModel;

// A marker the view draws for a field of the active snippet: a box around a non-empty field, or a small
// triangle under an insertion point (isRange false, range empty); the current field's markers blink.
struct KRCodeEditorSnippetMarker {
    KRRange range;
    bool isRange = false;
    bool blinking = false;

    bool operator==(const KRCodeEditorSnippetMarker&) const = default;
};

// Snippet mode of one editor: inserts a snippet in place of the selection (through the raw replace, so
// undo records it and the typing rules stay out), selects its fields one by one as Tab and the untab
// command ask, keeps the fields in step while the user types inside the current one, and ends when an
// edit falls outside it, when Tab passes the last field, or when the editor cancels it (loading, undo,
// shifting lines). Variables ("COMPLETION" and others the caller sets, and "UUID") stay from one snippet
// to the next. Main thread only.
class KRCodeEditorSnippetManager final : private KRSnippetTextEditor {
public:
    explicit KRCodeEditorSnippetManager(KRCodeEditorContentModel& codeEditorContentView);

    // Replaces the selection with the snippet and selects its first field (or puts the caret at its end
    // when it has none, leaving snippet mode at once).
    void insertSnippet(std::u16string_view snippet);
    void cancelSnippet();
    void gotoNextTab();
    void gotoPreviousTab();
    void gotoEndAndCancelSnippet();
    // The editor applied a user edit of range (in the text before it) with text.
    void replaceRangeWithText(KRRange range, std::u16string_view text);

    bool isActive() const { return snippet_.has_value(); }
    std::map<std::string, std::u16string, std::less<>>& variables() { return variables_; }
    // A caller's variable, else a new UUID for "UUID", else none.
    std::optional<std::u16string> variableValueWithVariableName(std::string_view name) const;
    // A new random UUID in its canonical upper-case form.
    static std::string uuidString();

    // The markers of the fields from the current one on (nested fields only when current), then the
    // end position's; none when snippet mode is off.
    std::vector<KRCodeEditorSnippetMarker> tabStopMarkers() const;
    // Called when a field is selected, so the editor can offer completion there.
    void setDidSelectField(std::function<void()> action) { didSelectField_ = std::move(action); }

private:
    std::u16string textInRange(KRRange range) const override;
    void replaceRange(KRRange range, std::u16string_view text) override;
    void selectField(KRRange range);

    KRCodeEditorContentModel& codeEditorContentView_;
    std::optional<KRSnippetExpansion> snippet_;
    std::map<std::string, std::u16string, std::less<>> variables_;
    std::function<void()> didSelectField_;
};

} // namespace kr
