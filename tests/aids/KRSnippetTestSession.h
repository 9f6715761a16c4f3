#pragma once

#include "aids/KRSnippetExpansion.h"
#include "aids/KRSnippetParser.h"
#include "aids/KRSnippetTextEditor.h"

#include <optional>
#include <string>

namespace kr::test {

// A plain string standing in for the editor: inserts a snippet as the editor does, types into the
// selection and presses Tab.
class KRSnippetTestSession final : public KRSnippetTextEditor {
public:
    std::u16string text;
    KRRange selection;
    std::optional<KRSnippetExpansion> snippet; // none once the snippet has ended

    std::u16string textInRange(KRRange range) const override {
        return text.substr(range.location, range.length);
    }
    void replaceRange(KRRange range, std::u16string_view newText) override {
        text.replace(range.location, range.length, newText);
    }

    void insert(std::u16string_view snippetText, const KRSnippetEnvironment& environment = {}) {
        snippet = KRSnippetParser::parse(snippetText, environment);
        snippet->setInsertLocation(selection.location);
        replaceRange(selection, snippet->text());
        snippet->fillMirrors(*this);
        tab();
    }
    // Types over the selection as the user would.
    void type(std::u16string_view typed) {
        const KRRange edited = selection;
        replaceRange(edited, typed);
        selection = {edited.location + static_cast<uint32_t>(typed.size()), 0};
        if (snippet && !snippet->didReplaceRange(edited, static_cast<uint32_t>(typed.size()), *this))
            snippet.reset();
    }
    void tab() {
        if (!snippet) return;
        if (std::optional<KRRange> next = snippet->nextTab()) {
            selection = *next;
        } else {
            selection = {snippet->endEditorLocation(), 0};
            snippet.reset();
        }
    }
    void backTab() {
        if (!snippet) return;
        if (std::optional<KRRange> previous = snippet->previousTab()) {
            selection = *previous;
        } else {
            selection = {snippet->endEditorLocation(), 0};
            snippet.reset();
        }
    }
    std::u16string selectedText() const { return textInRange(selection); }
};

} // namespace kr::test
