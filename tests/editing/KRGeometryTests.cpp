#include "KREditingTestSupport.h"
#include "editing/KRCodeEditorLayoutCache.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using test::KREditorFixture;
using test::u16;

// Phone margins (18 on every side), 7 × 14 cells, a container 400 wide: the text area is 364 points, 52
// cells.
constexpr float kLeft = 18, kTop = 18;

TEST(GeometryTest, CaretRectanglesAndHitTesting) {
    KREditorFixture f("abc\n\ttab\n");
    KRCodeEditorGeometry& g = f.model->geometry();
    EXPECT_EQ(g.caretRectForCursorIndex(0), (KRRect{kLeft, kTop, 1, 14}));
    EXPECT_EQ(g.caretRectForCursorIndex(2), (KRRect{kLeft + 14, kTop, 1, 14}));
    EXPECT_EQ(g.caretRectForCursorIndex(5), (KRRect{kLeft + 28, kTop + 14, 1, 14})); // behind the tab
    // An empty line has no layout: its caret sits at the line's origin.
    EXPECT_EQ(g.caretRectForCursorIndex(9), (KRRect{kLeft, kTop + 28, 1, 14}));

    EXPECT_EQ(g.closestIndexToPoint({kLeft + 15, kTop + 3}), 2u);
    EXPECT_EQ(g.closestIndexToPoint({kLeft + 500, kTop + 3}), 3u);
    EXPECT_EQ(g.closestIndexToPoint({kLeft, 0}), 0u);              // above the text
    EXPECT_EQ(g.closestIndexToPoint({kLeft, 5000}), 9u);           // below: the last caret position
    EXPECT_EQ(g.closestIndexToPoint({kLeft + 40, kTop + 30}), 9u); // the empty last line
}

TEST(GeometryTest, WrappedLine) {
    // 52 cells per visual line: a line of 60 letters wraps after 52 of them.
    std::string line(60, 'x');
    KREditorFixture f(line);
    KRCodeEditorGeometry& g = f.model->geometry();
    g.setIndentWrappedLines(false);
    EXPECT_EQ(g.rangeOfLayoutLine(KRLineIndex(0), 10), (KRRange{0, 51}));
    EXPECT_EQ(g.rangeOfLayoutLine(KRLineIndex(0), 55), (KRRange{52, 8}));
    // The caret at the wrap offset is drawn at the start of the second visual line.
    EXPECT_EQ(g.caretRectForCursorIndex(52).origin(), (KRPoint{kLeft, kTop + 14}));
    EXPECT_EQ(g.caretRectForCursorIndex(60).origin(), (KRPoint{kLeft + 8 * 7, kTop + 14}));
    // A tap right of the first visual line lands before its last unit.
    EXPECT_EQ(g.closestIndexToPoint({kLeft + 390, kTop + 5}), 51u);
}

TEST(GeometryTest, WrappedLinesIndentTheirContinuation) {
    std::string line = "\t" + std::string(60, 'x');
    KREditorFixture f(line);
    KRCodeEditorGeometry& g = f.model->geometry();
    // One tab deeper than the line's own tab: the continuation starts 8 cells in.
    EXPECT_EQ(g.caretRectForCursorIndex(61).origin().x, kLeft + 8 * 7 + (61 - 49) * 7);
}

TEST(GeometryTest, LineNumberColumn) {
    KREditorFixture f("1\n2\n3\n4\n5\n6\n7\n8");
    KRCodeEditorGeometry& g = f.model->geometry();
    g.setShowLineNumbers(true);
    EXPECT_EQ(g.lineCountWidth(), 1u);
    EXPECT_EQ(g.gutterWidth(), 21.0f);
    f.select(15);
    f.type("\n9");
    EXPECT_EQ(g.lineCountWidth(), 1u);
    f.type("\n");
    EXPECT_EQ(g.lineCountWidth(), 2u);
    EXPECT_EQ(g.gutterWidth(), 28.0f);
    EXPECT_EQ(g.lineNumberText(KRLineNumber(7)), " 7");
    f.model->undo();
    EXPECT_EQ(g.lineCountWidth(), 1u);
}

TEST(GeometryTest, CanvasFollowsWrapLength) {
    KREditorFixture f("a");
    KRCodeEditorGeometry& g = f.model->geometry();
    g.setAdjustWordWrapLineLengthToFitWidth(false);
    g.setWordWrapLineLength(80);
    g.updateBounds();
    EXPECT_EQ(g.canvasSize().width, 18 + 80 * 7 + 18);
    EXPECT_EQ(g.canvasSize().height, 382); // the phone's smallest canvas
    EXPECT_EQ(g.textRectWidth(), 80 * 7);
}

TEST(LayoutCacheTest, EvictionAndShifts) {
    KRCodeEditorLayoutCache cache;
    for (uint32_t i = 0; i < 501; ++i)
        cache.setCacheEntry({}, i);
    EXPECT_EQ(cache.count(), 500u);
    EXPECT_EQ(cache.cacheEntryForLineAtIndex(0), nullptr);
    EXPECT_NE(cache.cacheEntryForLineAtIndex(1), nullptr); // now the most recent
    cache.setCacheEntry({}, 501);
    EXPECT_NE(cache.cacheEntryForLineAtIndex(1), nullptr);
    EXPECT_EQ(cache.cacheEntryForLineAtIndex(2), nullptr);

    KRCodeEditorLayoutCache small;
    for (uint32_t i : {2u, 3u, 4u, 5u, 6u})
        small.setCacheEntry({}, i);
    small.linesInsertedAtIndex(3, 2);
    EXPECT_NE(small.cacheEntryForLineAtIndex(2), nullptr);
    EXPECT_NE(small.cacheEntryForLineAtIndex(7), nullptr);
    EXPECT_EQ(small.cacheEntryForLineAtIndex(7)->key, 7u);
    EXPECT_EQ(small.cacheEntryForLineAtIndex(3), nullptr);
    small.linesRemovedAtIndex(5, 2); // the entries of 5 and 6 (old 3, 4) go; 7 and 8 move to 5 and 6
    EXPECT_EQ(small.count(), 3u);
    EXPECT_NE(small.cacheEntryForLineAtIndex(5), nullptr);
    EXPECT_EQ(small.checkInvariants(), "");
}

struct Recorder : KRCodeEditorContentModelObserver {
    std::vector<KRCodeEditorChange> changes;
    void contentDidChange(const KRCodeEditorChange& change) override { changes.push_back(change); }
};

TEST(ChangeReportTest, LineRangesOfEdits) {
    KREditorFixture f("one\ntwo\nthree");
    Recorder recorder;
    f.model->setObserver(&recorder);
    f.select(5);
    f.type("x"); // inside line 1
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].redraw, KRRedrawRequest::lines(KRLineIndex(1), KRLineIndex(1)));
    EXPECT_FALSE(recorder.changes[0].didInsertLine);
    f.type("\n"); // splits line 1
    EXPECT_TRUE(recorder.changes[1].didInsertLine);
    EXPECT_EQ(recorder.changes[1].minInsertedLine, KRLineIndex(2));
    EXPECT_EQ(recorder.changes[1].redraw, KRRedrawRequest::fromLine(KRLineIndex(1)));
    f.model->deleteBackward(); // joins them again
    EXPECT_TRUE(recorder.changes[2].didDeleteLine);
    EXPECT_EQ(recorder.changes[2].minDeletedLine, KRLineIndex(2));
    f.model->setObserver(nullptr);
}

} // namespace
} // namespace kr
