/*
 * Tests of text layout and drawing. They cover the round trip between offsets and points on
 * wrapped lines, the visual lines and offsets of KRQtLineLayout, the mapping of font face names to
 * families, the outline of KRRoundedRects, zoom snapping and limits, the reuse of tile images, the
 * gutter separator's pixels, and the measuring of runs in other fonts.
 */
#include "KREditorViewFixture.h"

#include "document/KRHeightTree.h"
#include "editorview/KRQtFontSystem.h"
#include "editorview/KRQtLineLayout.h"
#include "editorview/KRRoundedRects.h"

namespace kr::test {
namespace {

using KRLayoutTests = KREditorViewFixture;

TEST_F(KRLayoutTests, OffsetToPointAndBackOnWrappedLinesWithTabsAndWideCharacters) {
    // Narrow enough that the long lines wrap several times.
    makeEditor(false, QSize(260, 400));
    const std::u16string text = u"\tint value = compute(first, second, third) + another_long_name;\n"
                                u"漢字と仮名の混ざった長い行がここで折り返されて次の行へ続きますように\n"
                                u"a\tb\t\tc emoji 😀 after the emoji the line goes on and on until it wraps\n"
                                u"\n"
                                u"end";
    load(text);
    KRCodeEditorGeometry& geometry = model().geometry();
    // Some line really wraps.
    EXPECT_GT(model().heightTree().heightOfLineAtIndex(1), geometry.characterSize().height * 1.5f);
    // Every offset but the last unit is checked. An offset on a low surrogate is skipped, because
    // a caret never sits inside a pair.
    for (uint32_t offset = 0; offset < model().textLength() - 1; ++offset) {
        if (offset > 0 && QChar::isLowSurrogate(text[offset])) continue; // inside a pair
        const KRRect caret = geometry.caretRectForCursorIndex(offset);
        const uint32_t back =
            geometry.closestIndexToPoint(KRPoint{caret.x + 0.1f, caret.y + caret.height / 2});
        // A caret at a wrap point is drawn at the next visual line's start, which leads back to it.
        EXPECT_EQ(back, offset) << "offset " << offset;
    }
}

TEST_F(KRLayoutTests, VisualLinesStackWithoutGapsAndNeverUnderTheCell) {
    KRAttributedLine line;
    line.string = u"word word word word word word word word\n";
    KRParagraphStyle style;
    style.headIndent = 14;
    line.paragraphStyle = style;
    const KRFontDescriptor base{"DejaVuSansMono", 12};
    const QFont font = KRQtFontSystem::shared().font(base);
    // The checks below treat 120 as the width the line wraps at and 15 as the least height of a
    // visual line.
    KRQtLineLayout layout(line, KRQtFontSystem::shared(), font, base, 120, 15);
    const auto visual = layout.visualLines();
    ASSERT_GT(visual.size(), 2u);
    EXPECT_EQ(visual[0].originX, 0);
    uint32_t next = 0;
    for (size_t k = 0; k < visual.size(); ++k) {
        // Each visual line starts where the previous one ended. Together they cover the whole
        // string except its final "\n".
        EXPECT_EQ(visual[k].range.location, next);
        next = visual[k].range.end();
        EXPECT_GE(visual[k].height, 15);
        if (k > 0) {
            EXPECT_EQ(visual[k].originX, 14); // continuation lines at the head indent
        }
    }
    EXPECT_EQ(next, line.string.size() - 1);
    // Offsets grow along a visual line and the nearest index comes back.
    const float x3 = layout.offsetOfIndex(0, 3);
    EXPECT_GT(x3, layout.offsetOfIndex(0, 1));
    EXPECT_EQ(layout.indexNearestToOffset(0, x3), 3u);
}

TEST_F(KRLayoutTests, FontFacesMapToInstalledFamilies) {
    KRQtFontSystem& fonts = KRQtFontSystem::shared();
    EXPECT_EQ(fonts.familyForFaceName("DejaVuSansMono-Oblique"), QString("DejaVu Sans Mono"));
    EXPECT_EQ(fonts.familyForFaceName("Inconsolata-Bold"), QString("Inconsolata"));
    // Only this comparison is case-insensitive, since the installed family may be spelled with
    // other capitals.
    EXPECT_EQ(fonts.familyForFaceName("Monofur").toLower(), QString("monofur"));
    // Faces that are not installed get a monospace family that is.
    EXPECT_FALSE(fonts.familyForFaceName("CourierNewPSMT").isEmpty());
    const QFont bold = fonts.font(KRFontDescriptor{"Inconsolata-Bold", 12, KRFontVariant::bold, false});
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(bold.pixelSize(), 12);
}

TEST(KRRoundedRectsTests, ThreeFullLinesMakeOneShape) {
    KRRoundedRects rects;
    // Three rectangles shaped like a three-line selection: the first starts at x 50, the middle
    // one is full width, and the last ends at x 80.
    rects.addRect(QRectF(50, 0, 150, 15));
    rects.addRect(QRectF(0, 15, 200, 15));
    rects.addRect(QRectF(0, 30, 80, 15));
    const QPainterPath path = rects.path();
    // One closed outline covering all three, without the corners outside the lines.
    EXPECT_TRUE(path.contains(QPointF(100, 7)));
    EXPECT_TRUE(path.contains(QPointF(10, 20)));
    EXPECT_TRUE(path.contains(QPointF(40, 40)));
    // (10, 5) lies left of where the first line starts and (150, 40) right of where the last one
    // ends, so the outline must leave both out.
    EXPECT_FALSE(path.contains(QPointF(10, 5)));
    EXPECT_FALSE(path.contains(QPointF(150, 40)));
    // A single fill polygon means the three rectangles merged into one shape.
    EXPECT_EQ(path.toFillPolygons().size(), 1);
}

TEST_F(KRLayoutTests, ZoomSnapsNearOneHundredPercentAndFitWidth) {
    load(u"text");
    const float fit = view->fullScreenScale();
    // 0.95 is snapped to 1.0, 1.5 is kept as it is, and 0 stands for the fit-width scale.
    EXPECT_EQ(view->snapZoomScale(0.95f), 1.0f);
    EXPECT_EQ(view->snapZoomScale(1.5f), 1.5f);
    EXPECT_EQ(view->snapZoomScale(0), fit);
    // The scale is clamped to the range 0.25 to 2: asking for 5 gives 2, and asking for 0.1 gives
    // 0.25.
    view->adjustScaleTo(5);
    EXPECT_EQ(content()->scale(), 2.0f);
    view->adjustScaleTo(0.1f);
    EXPECT_EQ(content()->scale(), 0.25f);
    // The view's size follows the scale.
    EXPECT_EQ(content()->viewSize().height(),
              static_cast<int>(std::ceil(model().geometry().canvasSize().height * 0.25f)));
}

TEST_F(KRLayoutTests, TilesKeepTheirPictureWhileTheirFrameStays) {
    std::u16string lines;
    for (int i = 0; i < 100; ++i)
        lines += u"some line of text\n";
    load(lines);
    content()->drawVisibleTilesNow();
    ASSERT_FALSE(content()->tiles().empty());
    // The cache key identifies the tile's picture. Retiling the same visible rect must keep it,
    // while a new scale must redraw every shown tile.
    const qint64 key = content()->tiles().front()->image().cacheKey();
    content()->tileVisibleRect();
    EXPECT_EQ(content()->tiles().front()->image().cacheKey(), key);
    view->adjustScaleTo(1.5f);
    for (const auto& tile : content()->tiles())
        if (!tile->isHidden()) {
            EXPECT_NE(tile->image().cacheKey(), key);
        }
}

TEST_F(KRLayoutTests, TheGutterSeparatorRunsTheWholeHeightBelowAShortText) {
    // A phone-sized editor taller than its few lines: the canvas ends about half-way down.
    makeEditor(false, QSize(400, 800));
    content()->setShowLineNumbers(true);
    load(u"one\ntwo\nthree");
    // The text ends well above the bottom of the 800-high editor, so the row at 760 lies below the
    // canvas.
    ASSERT_LT(content()->viewSize().height(), 700);
    const QImage picture = content()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int x = static_cast<int>(
        content()->widgetPointForContentPoint(QPointF(*model().geometry().gutterSeparatorX() + 0.5, 0)).x());
    const int textRow = pointOfOffset(5).y(), belowRow = 760; // in "two", and far below the text
    // A pixel 8 to the right of the separator, below the text, is taken as the background colour.
    const QRgb blank = picture.pixel(x + 8, belowRow);
    bool separatorBelow = false;
    // In the three columns around the separator, the pixels below the text must match those beside
    // "two", and at least one must differ from the background.
    for (int column = x - 1; column <= x + 1; ++column) {
        EXPECT_EQ(picture.pixel(column, belowRow), picture.pixel(column, textRow)) << "column " << column;
        separatorBelow = separatorBelow || picture.pixel(column, belowRow) != blank;
    }
    EXPECT_TRUE(separatorBelow);
}

TEST_F(KRLayoutTests, RunsInTheBaseFontMeasureAsTheBaseAndOtherFontsKeepTheirOwn) {
    // Runs in the base font go without a font of their own; a run in another font must still get it.
    const KRFontDescriptor base{"DejaVuSansMono", 12}, large{"DejaVuSansMono", 24};
    const QFont font = KRQtFontSystem::shared().font(base);
    const auto attributes = [](const KRFontDescriptor& face) {
        auto made = std::make_shared<KRTextAttributes>();
        made->font = face;
        return std::shared_ptr<const KRTextAttributes>(std::move(made));
    };
    KRAttributedLine plain;
    plain.string = u"abcdef\n";
    KRAttributedLine styled = plain;
    // The first three characters are in the 24-pixel font. The run from 3 covers "def\n" in the
    // base font.
    styled.runs = {{{0, 3}, attributes(large)}, {{3, 4}, attributes(base)}};
    const KRQtLineLayout plainLayout(plain, KRQtFontSystem::shared(), font, base, 0, 15);
    const KRQtLineLayout styledLayout(styled, KRQtFontSystem::shared(), font, base, 0, 15);
    const float cell = plainLayout.offsetOfIndex(0, 1);
    ASSERT_GT(cell, 0);
    // Three characters in twice the size measure about twice the plain width, within one pixel.
    EXPECT_NEAR(styledLayout.offsetOfIndex(0, 3), 2 * plainLayout.offsetOfIndex(0, 3), 1.0);
    // The base-font run measures exactly like plain text: three cells, within 0.01.
    EXPECT_NEAR(styledLayout.offsetOfIndex(0, 6) - styledLayout.offsetOfIndex(0, 3), 3 * cell, 0.01);
}

} // namespace
} // namespace kr::test
