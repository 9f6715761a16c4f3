/*
 * Drives the search screen over a real editor: live search while typing, the four option switches,
 * an expression that fails to compile, replacing one row or all rows with undo, and tapping a
 * result to return to the editor. Each test opens a file through the fixture, pushes a search
 * screen built on that editor's view, and types into its field. It then waits until searchPending
 * turns false before reading results. Results are checked through the list's count, each row's
 * found range and the pictures drawn for rows. Picture saving writes files only when the picture
 * folder variable is set.
 */
#include "screens/KRSearchScreen.h"

#include "screens/KREditorScreenControls.h"
#include "screens/KREditorToolbar.h"
#include "screens/KRRangeHighlight.h"
#include "screens/KRSearchOptionsScreen.h"
#include "screens/KRSearchResultList.h"
#include "screens/KRSymbolListScreen.h"

#include "KRScreenTestFixture.h"
#include "editorview/KRQtColor.h"
#include "syntax/KRSyntaxTheme.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <set>

namespace kr::test {
namespace {

std::string lines(int count, std::string_view middle) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + " " + std::string(middle) + "\n";
    return text;
}

class KRSearchScreenTests : public KRScreenTestFixture {
protected:
    // The screen is built on the fixture's current editor view. Processing events lets queued work
    // from the push run before the test starts typing.
    KRSearchScreen* pushSearch() {
        auto* screen = new KRSearchScreen(editor());
        stack->push(screen);
        QCoreApplication::processEvents();
        return screen;
    }

    // Types into the search field as a person does and waits for the live search.
    void type(KRSearchScreen* screen, const QString& typed) {
        // keyClicks types one character at a time, and each may start the live search again. The
        // wait polls until no search is pending, failing after 5 seconds.
        QTest::keyClicks(screen->searchField(), typed);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->searchPending(), 5000);
    }

    static QString status(KRSearchScreen* screen) { return screen->statusLabel()->text(); }
};

TEST_F(KRSearchScreenTests, TypingSearchesLiveAndDrawsPicturesOfTheVisibleResultsOnly) {
    openFile(lines(60, "apple pie"), "fruit.txt");
    KRSearchScreen* screen = pushSearch();
    EXPECT_TRUE(screen->searchField()->hasFocus());
    // The result list stays hidden while the query is empty.
    EXPECT_FALSE(screen->resultList()->isVisible());

    type(screen, "appl");
    EXPECT_EQ(status(screen), "60 results");
    // type appends to the field, so the query becomes "apple p". That still matches once on each
    // of the 60 lines.
    type(screen, "e p");
    EXPECT_EQ(status(screen), "60 results");
    KRSearchResultList* list = screen->resultList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 60);
    EXPECT_EQ(list->resultAtRow(0).foundRange, (KRRange{7, 7}));

    // Only what shows is drawn: a phone screen holds about a dozen rows, not sixty.
    list->viewport()->repaint();
    // Rows that fit whole, plus one for a row cut off at the bottom. For example, a 700-pixel
    // viewport with 60-pixel rows allows 700 / 60 + 1 = 12 pictures.
    const int visibleRows = list->viewport()->height() / KRSearchResultList::kRowHeight + 1;
    EXPECT_GT(list->picturesDrawn(), 0);
    EXPECT_LE(list->picturesDrawn(), visibleRows);

    // A picture shows the editor (more than one colour) with the result emphasised.
    const QImage picture = list->pictureForRow(0);
    ASSERT_FALSE(picture.isNull());
    // Samples every second pixel in both directions. More than eight distinct colours rules out a
    // blank or single-colour fill.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);

    // The query becomes "apple px", which matches nothing. That hides the list and disables
    // replace all.
    type(screen, "x");
    EXPECT_EQ(status(screen), "No results");
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(screen->replaceAllButton()->isEnabled());
    saveScreenPicture(*stack, "search-nothing-found-phone");
}

// A picture shows whole lines: its top and bottom edges and its left margin are the editor's background,
// never a piece of a line above or below nor text moved left out of sight, wherever the result lies in a
// line that wraps; and the result's mark lies behind its letters, which keep their colour.
TEST_F(KRSearchScreenTests, PicturesShowWholeLinesFromTheirStartWithMarksBehindTheText) {
    // Nine lines, each with kiwi at its start, middle and end, separated by two 30-letter runs so
    // the line wraps at phone width. That gives 9 × 3 = 27 results.
    std::string text;
    for (int i = 1; i <= 9; ++i)
        text += "kiwi " + std::string(30, 'a') + " kiwi " + std::string(30, 'b') + " kiwi\n";
    openFile(text, "wrapped.txt");
    KRSearchScreen* screen = pushSearch();
    type(screen, "kiwi");
    KRSearchResultList* list = screen->resultList();
    ASSERT_EQ(list->count(), 27);
    const QColor background = toQColor(model().theme()->backgroundColor(), Qt::white);
    // A pixel counts as background when its red, green and blue differences from the theme
    // background sum to less than 12. The margin allows for small shading.
    const auto isBackground = [&](QRgb pixel) {
        const QColor c(pixel);
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                   std::abs(c.blue() - background.blue()) <
               12;
    };
    for (int row : {12, 13, 14}) { // the start, the middle and the end of line 5
        SCOPED_TRACE(row);
        const QImage picture = list->pictureForRow(row);
        const qreal ratio = picture.devicePixelRatio();
        const int width = picture.width(), height = picture.height();
        // Ten logical pixels are left out at each end of the scanned edges, scaled by the device
        // pixel ratio. At a ratio of 2 that is 20 image pixels.
        const int corner = static_cast<int>(10 * ratio);
        // The top and bottom rows tested lie 1.5 logical pixels inside the edges. At a ratio of 2
        // these are y = 3 and y = height − 4.
        for (int x = corner; x < width - corner; ++x)
            for (int y : {static_cast<int>(1.5 * ratio), height - 1 - static_cast<int>(1.5 * ratio)})
                ASSERT_TRUE(isBackground(picture.pixel(x, y))) << "edge row " << y << " at x " << x;
        // The strip from 1.5 to 12 logical pixels across must be plain background, so no line is
        // drawn shifted left past the picture's edge.
        for (int y = corner; y < height - corner; ++y)
            for (int x = static_cast<int>(1.5 * ratio); x < static_cast<int>(12 * ratio); ++x)
                ASSERT_TRUE(isBackground(picture.pixel(x, y))) << "left margin at " << x << ", " << y;
        // The emphasised mark: its yellow pixels, and the darkest pixel among them is a letter's own.
        QRect mark;
        for (int y = corner; y < height - corner; ++y)
            for (int x = 0; x < width; ++x) {
                const QColor c(picture.pixel(x, y));
                // Strong red and green with weaker blue count as the yellow mark. Each such pixel
                // grows the mark's bounding rectangle.
                if (c.red() > 200 && c.green() > 170 && c.blue() < 170) mark |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(mark.isEmpty());
        // A grey level under 80 inside the mark's rectangle means a dark letter pixel sits on top
        // of the mark, so the mark lies behind the text.
        int darkest = 255;
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                darkest = std::min(darkest, qGray(picture.pixel(x, y)));
        EXPECT_LT(darkest, 80);
    }
}

TEST_F(KRSearchScreenTests, TheFourOptionsFromTheirScreenChangeTheResultsAtOnce) {
    // With "cat": three words contain it when case is ignored (Cat, cat, concat). Two are whole
    // words (Cat, cat) and two match case exactly (cat, concat). With "cafe", three words match
    // when accents are ignored and two when they count.
    openFile("Cat cat concat caf\xC3\xA9 CAFE cafe c4t\n", "cats.txt");
    KRSearchScreen* screen = pushSearch();
    // The options action is found by its object name. Triggering it pushes the options screen on
    // top of the search screen.
    screen->findChild<QAction*>("searchOptionsAction")->trigger();
    auto* options = qobject_cast<KRSearchOptionsScreen*>(stack->topScreen());
    ASSERT_TRUE(options);
    for (QCheckBox* box : {options->wholeWordsSwitch(), options->caseSensitiveSwitch(),
                           options->diacriticSensitiveSwitch(), options->regularExpressionSwitch()})
        EXPECT_FALSE(box->isChecked());

    struct OptionCase {
        const char* name;
        QString query;
        bool wholeWords, caseSensitive, diacriticSensitive, regularExpression;
        int expected;
    };
    // The regular expression "c.t" finds Cat, cat, the cat inside concat and c4t, which makes
    // four. Whole words with exact case leave cat and c4t.
    const OptionCase cases[] = {
        {"AllOff", "cat", false, false, false, false, 3},
        {"WholeWords", "cat", true, false, false, false, 2},
        {"CaseSensitive", "cat", false, true, false, false, 2},
        {"AccentsIgnored", "cafe", false, false, false, false, 3},
        {"AccentsMatched", "cafe", false, false, true, false, 2},
        {"RegularExpression", "c.t", false, false, false, true, 4},
        {"RegularExpressionCaseSensitiveWholeWords", "c.t", true, true, false, true, 2},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // setText replaces the whole query at once, unlike type, which appends to it.
        screen->searchField()->setText(c.query);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->searchPending(), 5000);
        options->wholeWordsSwitch()->setChecked(c.wholeWords);
        options->caseSensitiveSwitch()->setChecked(c.caseSensitive);
        options->diacriticSensitiveSwitch()->setChecked(c.diacriticSensitive);
        options->regularExpressionSwitch()->setChecked(c.regularExpression);
        // A change of a switch searches at once, without waiting for the live search.
        EXPECT_EQ(screen->resultList()->count(), c.expected);
        // KRSearchOptions takes whole words, case, diacritics and regular expression in that
        // order, the same order setOptions uses below.
        EXPECT_EQ(screen->options(), (KRSearchOptions{c.wholeWords, c.caseSensitive, c.diacriticSensitive,
                                                      c.regularExpression}));
    }
    saveScreenPicture(*stack, "search-options-phone");
    // Popping the options screen returns to the search screen, which keeps the last case's
    // switches.
    ASSERT_TRUE(stack->pop());
    EXPECT_EQ(stack->topScreen(), screen);
    EXPECT_EQ(screen->options().regularExpression, true);
}

TEST_F(KRSearchScreenTests, AnExpressionThatDoesNotCompileShowsItsErrorAndChangesNothing) {
    const std::string original = lines(20, "a(b)");
    openFile(original, "bad.txt");
    KRSearchScreen* screen = pushSearch();
    screen->setReplaceMode(true);
    // Only the regular expression switch is on.
    screen->setOptions({false, false, false, true});
    screen->replaceField()->setText("x");
    // "a(b" opens a group that is never closed, so it cannot compile.
    type(screen, "a(b");
    ASSERT_TRUE(screen->searchError().has_value());
    EXPECT_TRUE(status(screen).contains("not valid")) << status(screen).toStdString();
    EXPECT_FALSE(screen->resultList()->isVisible());
    EXPECT_FALSE(screen->replaceAllButton()->isEnabled());
    // replaceAll is called directly, bypassing the disabled button. The text stays as written, and
    // no undo step is recorded.
    screen->replaceAll();
    EXPECT_EQ(text(), QString::fromStdString(original).toStdU16String());
    EXPECT_FALSE(model().canUndo());

    // Mended, the same text finds again and the error goes.
    screen->searchField()->clear();
    // The escaped parenthesis matches the literal "a(b" once in each of the 20 lines.
    type(screen, "a\\(b");
    EXPECT_FALSE(screen->searchError().has_value());
    EXPECT_EQ(screen->resultList()->count(), 20);
}

TEST_F(KRSearchScreenTests, ReplaceButtonOfARowReplacesThatResultAndSearchesAgain) {
    openFile("one apple\ntwo apple\nthree apple\n", "replace.txt");
    KRSearchScreen* screen = pushSearch();
    // The tool button is found by its object name. A click switches on replace mode, which shows
    // the replace field and the replace all button.
    QTest::mouseClick(screen->findChild<QToolButton*>("replaceMode"), Qt::LeftButton);
    ASSERT_TRUE(screen->isInReplaceMode());
    EXPECT_TRUE(screen->replaceField()->isVisible());
    EXPECT_TRUE(screen->replaceAllButton()->isVisible());
    screen->replaceField()->setText("pear\\tgreen");
    type(screen, "apple");
    ASSERT_EQ(screen->resultList()->count(), 3);
    saveScreenPicture(*stack, "search-replace-phone");

    KRSearchResultList* list = screen->resultList();
    // Clicking row 1's replace button changes only the second apple. The search then runs again
    // and leaves two results.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->replaceButtonRect(1).center());
    EXPECT_EQ(text(), u"one apple\ntwo pear\tgreen\nthree apple\n");
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(stack->topScreen(), screen);
    // One undo restores the single replacement.
    model().undo();
    EXPECT_EQ(text(), u"one apple\ntwo apple\nthree apple\n");
}

TEST_F(KRSearchScreenTests, ReplaceAllThenUndoRestoresTheText) {
    struct ReplaceAllCase {
        const char* name;
        int lineCount; // more than 15 results take the one-change path
        bool regularExpression;
        QString query, replacement;
        std::string_view expectedLine;
    };
    // In TemplateMany, group 2 is p and group 1 is a, so "$2\t$1" turns "apple pie" into p, a tab,
    // then a.
    const ReplaceAllCase cases[] = {
        {"PlainFew", 5, false, "apple", "pear", "pear pie"},
        {"PlainMany", 40, false, "apple", "pear", "pear pie"},
        {"TemplateMany", 40, true, "(a)pple (p)ie", "$2\\t$1", "p\ta"},
    };
    for (const ReplaceAllCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = lines(c.lineCount, "apple pie");
        // Each case writes its own file and gets a new stack from openFile, so the cases do not
        // share a document.
        openFile(original, std::string(c.name) + ".txt");
        KRSearchScreen* screen = pushSearch();
        screen->setReplaceMode(true);
        screen->setOptions({false, false, false, c.regularExpression});
        screen->replaceField()->setText(c.replacement);
        type(screen, c.query);
        ASSERT_EQ(screen->resultList()->count(), c.lineCount);
        QTest::mouseClick(screen->replaceAllButton(), Qt::LeftButton);
        EXPECT_EQ(text(), QString::fromStdString(lines(c.lineCount, c.expectedLine)).toStdU16String());
        EXPECT_EQ(screen->resultList()->count(), 0);
        EXPECT_FALSE(screen->replaceAllButton()->isEnabled());
        QCoreApplication::processEvents(); // the undo group closes with the event loop's pass
        model().undo();
        EXPECT_EQ(text(), QString::fromStdString(original).toStdU16String());
        // One undo brings back the original whether the many-result path or the few-result path
        // was taken, and nothing is left to undo afterwards.
        EXPECT_FALSE(model().canUndo());
    }
}

TEST_F(KRSearchScreenTests, TappingAResultGoesBackToTheEditorAndFlashesItThere) {
    openFile(lines(300, "plain") + "the needle is here\n" + lines(10, "plain"), "long.txt");
    QPointer<KRSearchScreen> screen = pushSearch();
    type(screen, "needle");
    KRSearchResultList* list = screen->resultList();
    ASSERT_EQ(list->count(), 1);
    const KRRange found = list->resultAtRow(0).foundRange;
    // Clicks the row body 60 pixels left of the row's centre.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center() - QPoint(60, 0));

    EXPECT_EQ(stack->topScreen(), editorScreen);
    QCoreApplication::processEvents();
    KRCodeEditorContentView* content = editor().editorContentView();
    auto* highlight = content->findChild<KRRangeHighlight*>();
    ASSERT_TRUE(highlight);
    EXPECT_TRUE(highlight->isVisible());
    // The result lies inside the editor's visible part, under the band.
    const KRRect first = model().geometry().firstRectForRange(found);
    const QPointF centre =
        content->widgetPointForContentPoint(QPointF(first.x + first.width / 2, first.y + first.height / 2));
    EXPECT_TRUE(content->rect().contains(centre.toPoint())) << centre.x() << "," << centre.y();
    EXPECT_TRUE(highlight->bandRect().contains(centre));
    EXPECT_GT(editor().scrollPosition().y(), 0);
    // The highlight goes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!highlight->isVisible(), 5000);
    EXPECT_TRUE(screen.isNull() || !screen->isVisible());
}

TEST_F(KRSearchScreenTests, TheToolbarOpensTheSearchAndTheSymbolList) {
    openFile("int main(void) { return 0; }\n", "main.c");
    KREditorScreenControls* controls = &editorScreen->controls();
    // The search and symbol list screens are pushed from buttons on the editor's own toolbar. The
    // search screen is popped between the two clicks.
    QTest::mouseClick(controls->toolbar().searchButton(), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<KRSearchScreen*>(stack->topScreen()));
    ASSERT_TRUE(stack->pop());
    QTest::mouseClick(controls->toolbar().symbolListButton(), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<KRSymbolListScreen*>(stack->topScreen()));
}

TEST_F(KRSearchScreenTests, PicturesAtPhoneAndTabletSize) {
    struct Case {
        QSize size;
        const char* name;
        std::optional<std::string> theme;
    };
    for (const Case& c :
         {Case{kPhoneSize, "search-phone", std::nullopt}, Case{kTabletSize, "search-tablet", std::nullopt},
          Case{kPhoneSize, "search-phone-dark", "One Dark Pro"}}) {
        SCOPED_TRACE(c.name);
        // The search screen's own source file serves as a long real C++ text. Its path is built
        // from the source folder macro, and the test stops if the file cannot be read.
        std::ifstream source(std::string(QUILLOMAT_SOURCE_DIR) + "/src/screens/KRSearchScreen.cpp");
        const std::string code((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(code.empty());
        openFile(code, "KRSearchScreen.cpp", c.size, c.theme);
        KRSearchScreen* screen = pushSearch();
        type(screen, "replace");
        EXPECT_GT(screen->resultList()->count(), 5);
        saveScreenPicture(*stack, c.name);
    }
}

} // namespace
} // namespace kr::test
