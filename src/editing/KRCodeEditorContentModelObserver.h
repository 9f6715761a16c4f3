#pragma once

#include "editing/KRCodeEditorChange.h"
#include "syntax/KRSize.h"

#include <span>

namespace kr {

// What the editor core tells the view that shows it (the Qt editor view). Every call comes on the main
// thread; each has an empty default, so a view implements what it uses.
class KRCodeEditorContentModelObserver {
public:
    virtual ~KRCodeEditorContentModelObserver() = default;

    // Text-input notifications, for the platform's input method.
    virtual void textWillChange() {}
    virtual void textDidChange() {}
    virtual void selectionWillChange() {}
    virtual void selectionDidChange() {}
    virtual void markedTextRangeWillChange() {}
    virtual void markedTextRangeDidChange() {}

    // One document change is complete: lines, layout cache and synchronous highlighting are up to date.
    virtual void contentDidChange(const KRCodeEditorChange&) {}
    // Lines to repaint for other reasons: the selection, search results, a theme or font change.
    virtual void setNeedsDisplay(const KRRedrawRequest&) {}
    // The caret, handles, edit menu or completion list need placing again.
    virtual void setNeedsLayout() {}
    virtual void canvasSizeDidChange(KRSize) {}
    // Background highlighting re-highlighted these lines: repaint them (their cached layouts are gone).
    virtual void linesDidHighlight(std::span<const KRLineSpan>) {}

    // The selection settled: scroll its active end into view (after the pause of the delayed call).
    virtual void scrollSelectionToVisible(bool /*animated*/) {}
    // An edit happened: the caret stays solid until the next layout.
    virtual void stopCaretBlinking() {}
    // The editor screen's notice (status display, navigation aids).
    virtual void codeEditorContentViewSelectionDidChange() {}
    // The completion state changed: show, move or hide the list.
    virtual void completionDidChange() {}
};

} // namespace kr
