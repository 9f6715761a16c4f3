/*
 * Runs snippet mode for one editor on top of a parsed snippet expansion. insertSnippet gathers the
 * indent, the indent of the caret's line and a variable lookup into the parser's environment. It
 * places the expansion at the selection start, writes its text, fills mirrors and selects the
 * first field. The manager is also the expansion's text editor, so mirror and field updates go
 * back into the content model through the raw replace. snippet_ is the whole state: while it holds
 * an expansion, user edits are forwarded to it, and it is reset when the expansion rejects an edit
 * or the last field is passed.
 */
#include "editing/KRCodeEditorSnippetManager.h"

#include "aids/KRSnippetParser.h"
#include "editing/KRCodeEditorContentModel.h"
#include "foundation/KRUTF8.h"

#include <cstdio>
#include <random>

namespace kr {

KRCodeEditorSnippetManager::KRCodeEditorSnippetManager(KRCodeEditorContentModel& codeEditorContentView)
    : codeEditorContentView_(codeEditorContentView) {}

std::string KRCodeEditorSnippetManager::uuidString() {
    // One generator per thread, seeded once from the system's random device, so no lock is needed.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const uint64_t high = (random() & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull; // version 4
    const uint64_t low = (random() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // RFC 4122 variant
    char text[37];
    // Prints 32 upper-case hex digits in groups of 8, 4, 4, 4 and 12, which with the dashes and
    // the terminator fill the 37 characters.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

std::optional<std::u16string>
KRCodeEditorSnippetManager::variableValueWithVariableName(std::string_view name) const {
    // Caller variables are looked up first, so a caller-set "UUID" wins over a generated one.
    auto it = variables_.find(name);
    if (it != variables_.end()) return it->second;
    if (name == "UUID") return KRUTF8ToUTF16(uuidString());
    return std::nullopt;
}

void KRCodeEditorSnippetManager::insertSnippet(std::u16string_view snippet) {
    // Starting a snippet ends any active one, whose fields would no longer be tracked.
    cancelSnippet();
    const KRRange selection = codeEditorContentView_.selectedRange();
    KRSnippetEnvironment environment;
    environment.indentString = codeEditorContentView_.indentString();
    // Wrapped snippet lines take the indent of the line the selection starts on, or none when it
    // has none.
    environment.newLineIndentString =
        codeEditorContentView_.lineIndentFromLocation(selection.location).value_or(u"");
    environment.variableValue = [this](std::string_view name) { return variableValueWithVariableName(name); };

    KRSnippetExpansion expansion = KRSnippetParser::parse(snippet, environment);
    expansion.setInsertLocation(selection.location);
    snippet_ = std::move(expansion);
    // An empty snippet over an empty selection would change nothing, so no replace is made.
    if (!snippet_->text().empty() || selection.length > 0)
        codeEditorContentView_.rawReplaceRange(selection, snippet_->text(), true);
    // Mirrors are filled after the text is in the editor, since their updates edit it through
    // replaceRange.
    snippet_->fillMirrors(*this);
    // Selects the first field, or ends snippet mode at the snippet's end when there is none.
    gotoNextTab();
}

void KRCodeEditorSnippetManager::cancelSnippet() {
    snippet_.reset();
}

void KRCodeEditorSnippetManager::gotoNextTab() {
    if (!snippet_) return;
    if (std::optional<KRRange> field = snippet_->nextTab()) {
        selectField(*field);
    } else {
        gotoEndAndCancelSnippet();
    }
}

void KRCodeEditorSnippetManager::gotoPreviousTab() {
    // Does nothing while the current tab index is below 2.
    if (!snippet_ || snippet_->currentTabIndex() < 2) return;
    if (std::optional<KRRange> field = snippet_->previousTab()) {
        selectField(*field);
    } else {
        gotoEndAndCancelSnippet();
    }
}

void KRCodeEditorSnippetManager::gotoEndAndCancelSnippet() {
    if (!snippet_) return;
    // The end is read before the expansion is destroyed, then the caret goes there.
    const uint32_t end = snippet_->endEditorLocation();
    snippet_.reset();
    codeEditorContentView_.setSelectedRange({end, 0}, true, true);
}

void KRCodeEditorSnippetManager::replaceRangeWithText(KRRange range, std::u16string_view text) {
    if (!snippet_) return;
    // When the expansion cannot absorb the edit, snippet mode ends; the text stays as edited.
    if (!snippet_->didReplaceRange(range, static_cast<uint32_t>(text.size()), *this)) snippet_.reset();
}

std::vector<KRCodeEditorSnippetMarker> KRCodeEditorSnippetManager::tabStopMarkers() const {
    std::vector<KRCodeEditorSnippetMarker> markers;
    if (!snippet_) return markers;
    const uint32_t insert = snippet_->insertLocation();
    const uint32_t current = snippet_->currentTabIndex();
    for (const auto& [number, tabStop] : snippet_->tabStops()) {
        // Tab 0 and fields already passed get no markers; the end gets its own marker below.
        if (number < current || number == 0) continue;
        const KRCodeEditorSnippetTabInterval& interval = snippet_->tabIntervals()[tabStop.intervalIndex];
        if (number != current && interval.parent) continue;
        const KRRange range = interval.editorRangeWithInsertLocation(insert);
        // Example: a current field at {10, 3} gives a blinking box at {10, 3} and a blinking
        // triangle at {10, 0}; an empty field gives the triangle only.
        if (range.length > 0) markers.push_back({range, true, number == current});
        markers.push_back({{range.location, 0}, false, number == current});
    }
    // The end marker always comes last and never blinks.
    markers.push_back({{snippet_->endEditorLocation(), 0}, false, false});
    return markers;
}

std::u16string KRCodeEditorSnippetManager::textInRange(KRRange range) const {
    return codeEditorContentView_.textInRange(range);
}

void KRCodeEditorSnippetManager::replaceRange(KRRange range, std::u16string_view text) {
    codeEditorContentView_.rawReplaceRange(range, text, true);
}

void KRCodeEditorSnippetManager::selectField(KRRange range) {
    codeEditorContentView_.setSelectedRange(range, true, true);
    if (didSelectField_) didSelectField_();
}

} // namespace kr
