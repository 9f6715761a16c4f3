// The scroll indicators over the editor's edges: when they show, where the bar lies, and dragging it.
#include "KREditorViewFixture.h"

#include "editorview/KRCodeEditorScrollIndicator.h"

#include <QScrollBar>

#include <cstdlib>

namespace kr::test {
namespace {

class KRScrollIndicatorTests : public KREditorViewFixture {
protected:
    KRCodeEditorScrollIndicator& vertical() { return *view->scrollIndicator(Qt::Vertical); }
    KRCodeEditorScrollIndicator& horizontal() { return *view->scrollIndicator(Qt::Horizontal); }
    void loadLines(int count) {
        std::u16string text;
        for (int n = 1; n <= count; ++n)
            text += u"line " + QString::number(n).toStdU16String() + u"\n";
        load(text);
    }
    // The bar's middle, in the view's coordinates (where a finger takes it).
    QPoint barCentreInView() { return vertical().mapTo(view.get(), vertical().barRect().center().toPoint()); }
};

TEST_F(KRScrollIndicatorTests, ShowsWhileTheTextMovesOnlyWhenThereIsMoreToSee) {
    // A phone's view: a short text is not higher than the view.
    makeEditor(false, QSize(390, 700));
    EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << "a phone shows no desktop scroll bar";
    load(u"a short text\n");
    view->scrollBy(QPointF(0, 50));
    EXPECT_FALSE(vertical().isNeeded());
    EXPECT_FALSE(vertical().isVisible()) << "nothing to scroll: nothing shown";

    loadLines(2000);
    EXPECT_TRUE(vertical().isNeeded());
    EXPECT_FALSE(vertical().isVisible()) << "shown only once the text moves";
    view->scrollBy(QPointF(0, 400));
    EXPECT_TRUE(vertical().isVisible());
    EXPECT_FALSE(horizontal().isVisible()) << "the lines are narrower than the view";
    if (const char* folder = std::getenv("QUILLOMAT_SCREENSHOT_DIR")) {
        content()->renderVisibleNow();
        view->grab().save(QString::fromLocal8Bit(folder) + "/scroll-indicator-phone.png");
    }
    // The bar is thin and lies along the right edge; what a finger takes is 44 pixels across.
    const QRectF bar = vertical().barRect();
    EXPECT_LE(bar.width(), KRCodeEditorScrollIndicator::kThickness);
    EXPECT_GE(bar.height(), KRCodeEditorScrollIndicator::kMinimumLength);
    EXPECT_EQ(vertical().geometry().right(), view->viewport()->geometry().right());
    EXPECT_GE(vertical().mask().boundingRect().width(), 44);
    EXPECT_GE(vertical().mask().boundingRect().height(), 44);
    // Elsewhere along the edge a touch goes to the text.
    EXPECT_FALSE(vertical().mask().contains(QPoint(30, static_cast<int>(bar.bottom()) + 60)));
    // It hides by itself a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(!vertical().isVisible(), 5000);
}

TEST_F(KRScrollIndicatorTests, TheBarShowsWhereTheViewIsInTheText) {
    loadLines(2000);
    QScrollBar& bar = *view->verticalScrollBar();
    view->scrollBy(QPointF(0, 1));
    const double top = vertical().barRect().top();
    bar.setValue(bar.maximum() / 2);
    const double middle = vertical().barRect().center().y();
    bar.setValue(bar.maximum());
    const double bottom = vertical().barRect().bottom();
    EXPECT_NEAR(top, KRCodeEditorScrollIndicator::kInset, 1);
    EXPECT_NEAR(middle, vertical().height() / 2.0, 2);
    EXPECT_NEAR(bottom, vertical().height() - KRCodeEditorScrollIndicator::kInset, 1);
    // The grip follows the bar.
    EXPECT_TRUE(vertical().mask().contains(vertical().barRect().center().toPoint()));
}

TEST_F(KRScrollIndicatorTests, DraggingTheBarScrollsThroughTheWholeText) {
    loadLines(2000);
    QScrollBar& bar = *view->verticalScrollBar();
    view->scrollBy(QPointF(0, 1));
    ASSERT_TRUE(vertical().isVisible());
    const QPoint start = barCentreInView();
    QTest::mousePress(&vertical(), Qt::LeftButton, {}, vertical().mapFrom(view.get(), start));
    EXPECT_TRUE(vertical().isHeld());
    // Half the free track down: half the text.
    const int free = vertical().height() - 2 * KRCodeEditorScrollIndicator::kInset -
                     static_cast<int>(vertical().barRect().height());
    QTest::mouseMove(&vertical(), vertical().mapFrom(view.get(), start + QPoint(0, free / 2)));
    EXPECT_NEAR(bar.value(), bar.maximum() / 2, bar.maximum() / 50);
    // Past the end: the end, no further.
    QTest::mouseMove(&vertical(), vertical().mapFrom(view.get(), start + QPoint(0, free * 3)));
    EXPECT_EQ(bar.value(), bar.maximum());
    QTest::mouseRelease(&vertical(), Qt::LeftButton, {},
                        vertical().mapFrom(view.get(), start + QPoint(0, free * 3)));
    EXPECT_FALSE(vertical().isHeld());
    EXPECT_EQ(view->scrollPosition().y(), bar.maximum());
}

TEST_F(KRScrollIndicatorTests, AWideTextWrappedPastTheViewGetsTheOtherOneToo) {
    content()->setAdjustWordWrapLineLengthToFitWidth(false);
    content()->setWordWrapLineLength(200);
    std::u16string text;
    for (int n = 0; n < 300; ++n)
        text += std::u16string(300, u'x') + u"\n";
    load(text);
    view->scrollBy(QPointF(40, 40));
    EXPECT_TRUE(vertical().isVisible());
    EXPECT_TRUE(horizontal().isVisible());
    // Each leaves the corner to the other.
    EXPECT_FALSE(vertical().geometry().intersects(horizontal().geometry()));
}

// Dark bars over light themes and light ones over dark themes.
TEST(KRScrollIndicatorColourTest, TheBarStandsOutFromEveryBackground) {
    for (const QColor background :
         {QColor(Qt::white), QColor("#fdf6e3"), QColor("#282c34"), QColor(Qt::black)}) {
        const QColor bar = KRCodeEditorScrollIndicator::barColor(background);
        EXPECT_GT(std::abs(bar.lightnessF() - background.lightnessF()), 0.5)
            << background.name().toStdString();
    }
}

} // namespace
} // namespace kr::test
