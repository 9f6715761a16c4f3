// Marks drawn over the text: the bracket pair at the caret and the dots of visible spaces.
#include "KREditorViewFixture.h"

#include <QImage>
#include <QPainter>

namespace kr::test {
namespace {

class KRMarksTests : public KREditorViewFixture {
protected:
    QImage drawn() {
        QImage image(400, 120, QImage::Format_RGB32);
        QPainter painter(&image);
        content()->drawWithClipRect(painter, QRectF(0, 0, 400, 120), false, nullptr, nullptr);
        return image;
    }

    // The bounding box of the pixels that differ between two pictures; empty when none do.
    static QRect differingArea(const QImage& a, const QImage& b) {
        QRect area;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) area |= QRect(x, y, 1, 1);
        return area;
    }

    QRectF contentRectOf(uint32_t offset) {
        const KRRect box = model().geometry().firstRectForRange(KRRange{offset, 1});
        return QRectF(box.x, box.y, box.width, box.height);
    }
};

TEST_F(KRMarksTests, TheBracketPairFollowsTheCaretAndTheText) {
    load(u"if (a) {\n  b[0];\n}\n");
    model().setSelectedRange({6, 0}); // after ")"
    EXPECT_EQ(content()->matchingBrackets(), (KRBracketPair{3, 5}));
    model().setSelectedRange({7, 0}); // before "{"
    EXPECT_EQ(content()->matchingBrackets(), (KRBracketPair{7, 17}));
    model().setSelectedRange({1, 0});
    EXPECT_EQ(content()->matchingBrackets(), std::nullopt);
    model().setSelectedRange({3, 3}); // a selection shows no pair
    EXPECT_EQ(content()->matchingBrackets(), std::nullopt);

    // Typing in front of the pair moves it with the text.
    model().setSelectedRange({0, 0});
    QTest::keyClicks(content(), "x");
    model().setSelectedRange({7, 0});
    EXPECT_EQ(content()->matchingBrackets(), (KRBracketPair{4, 6}));
}

TEST_F(KRMarksTests, BothBracketsGetABoxAndNothingElseChanges) {
    load(u"call(value);\n");
    model().setSelectedRange({11, 0}); // after ")"
    ASSERT_EQ(content()->matchingBrackets(), (KRBracketPair{4, 10}));
    const QImage marked = drawn();
    content()->setShowMatchingBrackets(false);
    const QImage plain = drawn();

    const QRect changed = differingArea(marked, plain);
    ASSERT_FALSE(changed.isEmpty());
    const QRectF both = contentRectOf(4).united(contentRectOf(10)).adjusted(-1, -1, 1, 1);
    EXPECT_TRUE(both.contains(QRectF(changed))) << "marks outside the brackets";
}

TEST_F(KRMarksTests, VisibleSpacesAreDottedOnlyWhereSpacesAre) {
    load(u"a b\tc\n");
    model().setSelectedRange({0, 0});
    content()->setShowMatchingBrackets(false);
    const QImage plain = drawn();
    content()->setShowInvisibleCharacters(true);
    const QImage shown = drawn();
    // The space between "a" and "b" holds a dot; the letters stay as they were.
    const QRectF space = contentRectOf(1);
    const QRectF letterA = contentRectOf(0).adjusted(1, 0, -1, 0);
    const QRect spaceBox = space.toAlignedRect();
    EXPECT_FALSE(differingArea(plain.copy(spaceBox), shown.copy(spaceBox)).isEmpty());
    const QRect letterBox = letterA.toAlignedRect();
    EXPECT_TRUE(differingArea(plain.copy(letterBox), shown.copy(letterBox)).isEmpty());
}

} // namespace
} // namespace kr::test
