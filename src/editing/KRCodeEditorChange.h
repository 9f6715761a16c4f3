#pragma once

#include "document/KRLineIndex.h"
#include "document/KRLineSpan.h"
#include "document/KRRange.h"

#include <cstdint>
#include <optional>

namespace kr {

// What the view repaints: nothing, the lines first … last, everything from line first down to the bottom of
// the canvas, or everything.
struct KRRedrawRequest {
    enum class Kind : uint8_t { none, lines, fromLine, everything };
    Kind kind = Kind::none;
    KRLineIndex first;
    KRLineIndex last;

    static KRRedrawRequest nothing() { return {}; }
    static KRRedrawRequest lines(KRLineIndex first, KRLineIndex last) { return {Kind::lines, first, last}; }
    static KRRedrawRequest fromLine(KRLineIndex first) { return {Kind::fromLine, first, first}; }
    static KRRedrawRequest everything() { return {Kind::everything, {}, {}}; }
    bool operator==(const KRRedrawRequest&) const = default;
};

// One change of the editor's document as the change bookkeeping saw it, handed to the view once the
// synchronous highlighting slice has run and the layout cache has been brought in line. The view repaints
// what redraw says and nothing else.
struct KRCodeEditorChange {
    KRRange replacedRange;       // the range the change replaced, in the text before it
    uint32_t insertedLength = 0; // the length of the text that took its place
    bool didInsertLine = false;
    bool didDeleteLine = false;
    bool didRebuild = false;  // the whole text was replaced
    uint32_t changeCount = 0; // line insertions plus removals
    std::optional<KRLineIndex> minChangedLine;
    std::optional<KRLineIndex> minInsertedLine;
    std::optional<KRLineIndex> minDeletedLine;
    uint32_t highlightedLineCount = 0; // lines the synchronous highlighting slice brought up to date
    bool gutterChanged = false;        // the line-number column changed width
    KRRedrawRequest redraw;
};

} // namespace kr
