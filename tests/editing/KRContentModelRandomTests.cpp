/*
 * Drives an editor model through 400 random steps per seed and compares it after each step with a
 * plain model. Steps are raw replaces, undo, redo and selections that may overshoot. The plain
 * model keeps the text and whole-state undo and redo stacks. Line starts come from a linear scan
 * of the stored text, the user's text plus a trailing newline, and are checked against the
 * document's line tree. Each selection is checked to stay in the text and split nothing.
 */
#include "KREditingTestSupport.h"
#include "KRTestSeeds.h"

#include "document/KRTextDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kr {
namespace {

using test::KREditorFixture;

// The plain model: the text and the selection as the editor should hold them, with undo and redo as
// snapshots of whole steps.
struct PlainModel {
    struct State {
        std::u16string text;
        KRRange selection;
    };
    State state;
    std::vector<State> undo;
    std::vector<State> redo;
};

// True when the offset falls between a high and a low surrogate, or between CR and LF. Offset 0
// and offsets at or past the end never split: in u"a\r\n" only offset 2 does.
bool isPairSplit(const std::u16string& text, uint32_t offset) {
    if (offset == 0 || offset >= text.size()) return false;
    char16_t a = text[offset - 1], b = text[offset];
    return (a >= 0xD800 && a < 0xDC00 && b >= 0xDC00 && b < 0xE000) || (a == u'\r' && b == u'\n');
}

// A line count and line starts computed the plain way, to compare with the document's tree.
std::vector<uint32_t> lineStarts(const std::u16string& stored) {
    std::vector<uint32_t> starts{0};
    for (uint32_t i = 0; i < stored.size(); ++i) {
        char16_t c = stored[i];
        // A lone CR ends a line, but a CR followed by LF does not; the LF does. A break at the
        // last unit adds no start, so the stored trailing newline adds no empty line.
        bool lineBreak = c == u'\n' || c == 0x85 || c == 0x2028 || c == 0x2029 ||
                         (c == u'\r' && !(i + 1 < stored.size() && stored[i + 1] == u'\n'));
        if (lineBreak && i + 1 < stored.size()) starts.push_back(i + 1);
    }
    return starts;
}

TEST(ContentModelRandomTest, EditsUndosAndRedosMatchThePlainModel) {
    const std::vector<std::u16string> pieces = {u"a",          u"xyz",     u"\n", u"\r\n", u"\t",   u"  ",
                                                u"\U0001F600", u"e\u0301", u"",   u"\r",   u"word "};
    for (uint64_t seed : test::KRTestSeeds({1, 2, 3, 4})) {
        // The trace names the seed of a failing run so the run can be repeated.
        SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
        std::mt19937_64 random(seed);
        auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
        KREditorFixture f("start\ntext");
        PlainModel plain;
        plain.state = {u"start\ntext", {0, 0}};
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const uint32_t action = pick(10);
            if (action < 6) {
                // An edit of a range whose ends never split a pair (the model would widen it).
                const std::u16string& text = plain.state.text;
                const std::u16string stored = text + u"\n";
                uint32_t a = pick(static_cast<uint32_t>(text.size()) + 1);
                // a is anywhere from 0 to the text's size, and b adds at most 8 units without
                // passing the end. For a size of 10 and a = 7, the span is picked from 0 to 3.
                uint32_t b = a + pick(std::min<uint32_t>(8, static_cast<uint32_t>(text.size()) - a) + 1);
                if (isPairSplit(stored, a) || isPairSplit(stored, b)) continue;
                std::u16string piece = pieces[pick(static_cast<uint32_t>(pieces.size()))];
                f.model->rawReplaceRange({a, b - a}, piece, false);
                f.endEvent();
                plain.undo.push_back(plain.state);
                // Drops the oldest step past 100, a depth the comparisons after undo expect the
                // model to keep as well.
                if (plain.undo.size() > 100) plain.undo.erase(plain.undo.begin());
                plain.redo.clear();
                plain.state.text.replace(a, b - a, piece);
                // rawReplaceRange leaves the selection; clamp it as the model must.
                plain.state.selection = f.model->selectedRange();
            } else if (action < 8) {
                if (plain.undo.empty()) {
                    EXPECT_FALSE(f.model->canUndo());
                    continue;
                }
                f.model->undo();
                plain.redo.push_back(plain.state);
                // Only the text is restored; the selection is not compared with the plain model
                // but checked on its own below.
                plain.state.text = plain.undo.back().text;
                plain.undo.pop_back();
            } else if (action < 9) {
                if (plain.redo.empty()) {
                    EXPECT_FALSE(f.model->canRedo());
                    continue;
                }
                f.model->redo();
                plain.undo.push_back(plain.state);
                plain.state.text = plain.redo.back().text;
                plain.redo.pop_back();
            } else {
                // Locations up to three past the end and lengths up to 5 make selections that
                // overshoot, so the checks below see the model clamp them.
                const uint32_t length = f.model->textLength() + 3;
                f.model->setSelectedRange({pick(length), pick(6)});
            }
            ASSERT_EQ(f.model->text(), plain.state.text);
            ASSERT_EQ(f.model->checkInvariants(), "");
            // The line tree against the plain line starts.
            std::u16string stored = plain.state.text + u"\n";
            std::vector<uint32_t> starts = lineStarts(stored);
            KRTextDocument& document = f.model->document();
            ASSERT_EQ(document.lineCount(), starts.size());
            for (uint32_t i = 0; i < starts.size(); ++i)
                ASSERT_EQ(document.locationOfDocumentLine(document.documentLineAtIndex(i).get()), starts[i]);
            // The selection lies inside the user's text and splits nothing.
            KRRange selection = f.model->selectedRange();
            ASSERT_LE(selection.end(), plain.state.text.size());
            ASSERT_FALSE(isPairSplit(stored, selection.location));
            ASSERT_FALSE(isPairSplit(stored, selection.end()));
        }
    }
}

} // namespace
} // namespace kr
