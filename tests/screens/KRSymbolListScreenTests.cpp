/*
 * Tests the symbol list screen. Each test opens a document through the fixture, pushes a symbol
 * screen over the editor and checks what the screen shows: the list, the icons, the filter, the
 * row shown when there are no symbols, and where a tap leads. Items the tests build by hand point
 * at scope nodes made by node(). The fixture keeps those nodes in `nodes`, so the raw pointers
 * stay valid while the screen holds the items. The last tests follow a tap back to the editor.
 * They check that the flash band stays over the centre of its symbol's first rect while the lines
 * move under it.
 */
#include "screens/KRSymbolListScreen.h"

#include "screens/KRRangeHighlight.h"
#include "screens/KRSymbolListModel.h"
#include "syntax/KRScopeTreeNode.h"

#include "KRScreenTestFixture.h"

#include <QLineEdit>
#include <QListView>

#include <iterator>

namespace kr::test {
namespace {

// Reads a file of the source tree whole, in binary so its line endings reach the editor unchanged.
// If the file cannot be opened, the stream fails and the iterators read nothing, so the result is
// an empty string.
std::string readSource(const std::string& relative) {
    std::ifstream source(std::string(QUILLOMAT_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
}

// Maps item pointers to their symbol texts in order, so that a whole filtered list can be compared
// in one EXPECT_EQ.
std::vector<std::u16string> texts(const std::vector<const KRSymbolListItem*>& symbols) {
    std::vector<std::u16string> result;
    for (const KRSymbolListItem* symbol : symbols)
        result.push_back(symbol->symbol);
    return result;
}

class KRSymbolListScreenTests : public KRScreenTestFixture {
protected:
    KRSymbolListScreen* pushSymbols() {
        auto* screen = new KRSymbolListScreen(editor());
        stack->push(screen);
        // Lets the events queued by the push run before the caller starts inspecting the screen.
        QCoreApplication::processEvents();
        return screen;
    }

    QModelIndex rowIndex(KRSymbolListScreen* screen, int row) {
        // Rows of the view's model are not always symbols: a separator and the "No symbols" row
        // are rows too.
        return screen->listView()->model()->index(row, 0);
    }

    // Scope nodes of made-up paths, for symbols the tests build themselves.
    KRScopeTreeNode* node(std::vector<std::string> scope) {
        // The node has a null parent and exactly the given scope path; the fixture owns it so that
        // it outlives the items pointing at it.
        nodes.push_back(std::make_unique<KRScopeTreeNode>(nullptr, std::move(scope)));
        return nodes.back().get();
    }

    std::vector<std::unique_ptr<KRScopeTreeNode>> nodes;
};

TEST_F(KRSymbolListScreenTests, ListsTheSymbolsOfACFileWithFunctionIcons) {
    // The file is named ring.c, so the editor treats sample.c's text as C source.
    openFile(readSource("tests/cli/symbols/sample.c"), "ring.c");
    // The whole file is highlighted before the screen is pushed, so the list is built over a fully
    // highlighted document.
    highlightEverything();
    KRSymbolListScreen* screen = pushSymbols();
    EXPECT_EQ(screen->windowTitle(), "Symbols");
    EXPECT_EQ(texts(screen->filteredList()),
              (std::vector<std::u16string>{u"ring_index", u"ring_is_full", u"ring_push", u"ring_pop"}));
    // The line of each of the four ring functions, in list order. Each symbol's range must also
    // cover exactly the text of its name.
    const std::vector<uint32_t> lineNumbers = {15, 20, 25, 33};
    ASSERT_EQ(screen->symbolList().size(), lineNumbers.size());
    for (size_t i = 0; i < lineNumbers.size(); ++i) {
        const KRSymbolListItem& symbol = screen->symbolList()[i];
        EXPECT_EQ(symbol.lineNumber, lineNumbers[i]);
        EXPECT_EQ(screen->bestImageNameForSymbol(symbol), "symbol_list_function")
            << symbol.scopeTreeNode->scopeString();
        EXPECT_EQ(model().textInRange(symbol.range), symbol.symbol);
    }
    EXPECT_EQ(screen->listView()->model()->rowCount(), 4);
    // The first row carries its icon as a non-null image in the decoration role.
    EXPECT_FALSE(rowIndex(screen, 0).data(Qt::DecorationRole).value<QImage>().isNull());
}

TEST_F(KRSymbolListScreenTests, IconsByScopeSelectorTheBestScoreWinning) {
    openFile("x\n", "plain.txt");
    KRSymbolListScreen* screen = pushSymbols();
    struct IconCase {
        const char* name;
        std::vector<std::string> scope;
        std::string expected;
    };
    const IconCase cases[] = {
        {"Function", {"source.c", "meta.function.c", "entity.name.function.c"}, "symbol_list_function"},
        {"Method", {"source.js", "meta.method.js"}, "symbol_list_function"},
        {"Class", {"source.python", "meta.class.python"}, "symbol_list_class"},
        {"ClassInsideFunctionIsTheDeeperOne",
         {"source.js", "meta.function.js", "meta.class.js"},
         "symbol_list_class"},
        {"Preprocessor", {"source.c", "meta.preprocessor.macro.c"}, "symbol_list_define"},
        {"Module", {"source.ruby", "meta.module.ruby"}, "symbol_list_module"},
        {"Tag", {"text.html.basic", "meta.tag.structure.html"}, "symbol_list_tag"},
        {"NoRule", {"text.html.markdown", "markup.heading.markdown"}, "symbol_list_unknown"},
        // C++ names its classes and namespaces by their blocks; a method inside stays a function.
        {"CppClass",
         {"source.cpp", "meta.block.class.cpp", "meta.head.class.cpp", "entity.name.type.class.cpp"},
         "symbol_list_class"},
        {"CppStruct",
         {"source.cpp", "meta.block.struct.cpp", "entity.name.type.struct.cpp"},
         "symbol_list_class"},
        {"CppNamespace",
         {"source.cpp", "meta.block.namespace.cpp", "meta.head.namespace.cpp", "entity.name.namespace.cpp"},
         "symbol_list_module"},
        {"CppMethodInClassInNamespace",
         {"source.cpp", "meta.block.namespace.cpp", "meta.block.class.cpp", "meta.body.class.cpp",
          "meta.function.definition.cpp", "entity.name.function.definition.cpp"},
         "symbol_list_function"},
    };
    // Every case goes through the same screen. Only the scope differs, so the icon can depend on
    // nothing else.
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        KRSymbolListItem symbol{u"s", 1, node(c.scope), {0, 1}};
        EXPECT_EQ(screen->bestImageNameForSymbol(symbol), c.expected);
    }
}

TEST_F(KRSymbolListScreenTests, FilterIgnoresCaseAndAccentsAndKeepsSymbolsWithoutText) {
    openFile("x\n", "plain.txt");
    KRSymbolListScreen* screen = pushSymbols();
    KRScopeTreeNode* function = node({"source.c", "meta.function.c"});
    // Five hand-made symbols that share a C function scope. The "-" text becomes a separator row,
    // and the empty text must survive every filter.
    screen->setSymbolList({{u"foo", 1, function, {0, 1}},
                           {u"f\u00F6o_bar", 2, function, {0, 1}},
                           {u"-", 3, function, {0, 1}},
                           {u"", 4, function, {0, 1}},
                           {u"bar", 5, function, {0, 1}}});
    EXPECT_EQ(screen->listView()->model()->rowCount(), 5);
    // Row 2 is the "-" item: it is marked as a separator, cannot be selected and has no display
    // text.
    EXPECT_TRUE(rowIndex(screen, 2).data(KRSymbolListModel::SeparatorRole).toBool());
    EXPECT_FALSE(rowIndex(screen, 2).flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(rowIndex(screen, 2).data(Qt::DisplayRole).isValid()); // a line, never the text "-"

    QTest::keyClicks(screen->filterField(), "FOO");
    // "FOO" matches "foo" and the accented "föo_bar" despite case and accent. The separator drops
    // out, and the empty-text symbol stays.
    EXPECT_EQ(texts(screen->filteredList()), (std::vector<std::u16string>{u"foo", u"f\u00F6o_bar", u""}));
    EXPECT_EQ(screen->listView()->model()->rowCount(), 3);

    // keyClicks appends, so the filter becomes "FOOx". That matches no text, which leaves only the
    // empty symbol.
    QTest::keyClicks(screen->filterField(), "x");
    EXPECT_EQ(texts(screen->filteredList()), (std::vector<std::u16string>{u""}));
    screen->filterField()->clear();
    // Clearing the field brings back all five items, the separator included.
    EXPECT_EQ(screen->filteredList().size(), 5u);
}

// A plain text file has no symbols, so the list shows a single "No symbols" row. Clicking it
// neither pops the screen nor leaves a selection.
TEST_F(KRSymbolListScreenTests, NoSymbolsShowOneRowThatTappingOnlyDeselects) {
    openFile("just words\n", "plain.txt");
    KRSymbolListScreen* screen = pushSymbols();
    ASSERT_EQ(screen->listView()->model()->rowCount(), 1);
    EXPECT_EQ(rowIndex(screen, 0).data(Qt::DisplayRole).toString(), "No symbols");
    QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {},
                      screen->listView()->visualRect(rowIndex(screen, 0)).center());
    EXPECT_EQ(stack->topScreen(), screen);
    EXPECT_TRUE(screen->listView()->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(KRSymbolListScreenTests, TappingASymbolGoesBackToTheEditorAndFlashesIt) {
    std::string code = readSource("tests/cli/symbols/sample.c");
    // Two hundred padding lines put far_away well below the first screenful, so the editor has to
    // scroll to reach it.
    for (int i = 0; i < 200; ++i)
        code += "/* padding */\n";
    code += "int far_away(void)\n{\n    return 0;\n}\n";
    openFile(code, "far.c");
    highlightEverything();
    KRSymbolListScreen* screen = pushSymbols();
    // Filtering by "far" leaves only far_away, so row 0 is the symbol to tap.
    QTest::keyClicks(screen->filterField(), "far");
    ASSERT_EQ(screen->filteredList().size(), 1u);
    const KRRange range = screen->filteredList()[0]->range;
    QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {},
                      screen->listView()->visualRect(rowIndex(screen, 0)).center());

    // The tap pops the symbol screen and returns to the editor.
    EXPECT_EQ(stack->topScreen(), editorScreen);
    QCoreApplication::processEvents();
    KRCodeEditorContentView* content = editor().editorContentView();
    // Drawn lines take their measured heights; the band must follow them.
    content->renderVisibleNow();
    auto* highlight = content->findChild<KRRangeHighlight*>();
    ASSERT_TRUE(highlight);
    const KRRect first = model().geometry().firstRectForRange(range);
    const QPointF centre =
        content->widgetPointForContentPoint(QPointF(first.x + first.width / 2, first.y + first.height / 2));
    // The symbol's centre lying inside the content view shows that the editor scrolled to it.
    EXPECT_TRUE(content->rect().contains(centre.toPoint()));
    EXPECT_TRUE(highlight->bandRect().contains(centre));
}

// Line places changing while the band shows (lines measured as they are drawn, another font size, a
// scroll) leave the band over its symbol.
TEST_F(KRSymbolListScreenTests, TheFlashFollowsItsSymbolWhenTheLinesMove) {
    std::string code;
    for (int i = 0; i < 60; ++i)
        code += "/* padding */\n";
    code += "int far_away(void)\n{\n    return 0;\n}\n";
    openFile(code, "far.c");
    highlightEverything();
    // The code is all ASCII, so the byte offset from find equals the offset in the document. The
    // length 8 covers exactly "far_away".
    const KRRange range{static_cast<uint32_t>(code.find("far_away")), 8};
    KRRangeHighlight* highlight = KRRangeHighlight::highlightRange(editor(), range);
    KRCodeEditorContentView* content = editor().editorContentView();
    // Recomputes the centre from the current geometry on each call, so it tracks every move of the
    // lines.
    const auto centre = [&] {
        const KRRect first = model().geometry().firstRectForRange(range);
        return content->widgetPointForContentPoint(
            QPointF(first.x + first.width / 2, first.y + first.height / 2));
    };
    const QPointF before = centre();
    EXPECT_TRUE(highlight->bandRect().contains(before));
    // A 1.5 times larger font makes every line taller. After rendering, the sixty padding lines
    // push the symbol more than 100 pixels down.
    content->setFont(content->fontChoice(), content->fontSize() * 1.5f);
    content->renderVisibleNow();
    ASSERT_GT(centre().y(), before.y() + 100);
    EXPECT_TRUE(highlight->bandRect().contains(centre()));
    const QPointF scrolled = centre();
    // Scrolling by 40 must lift the symbol by more than 30 pixels before the band is checked
    // again.
    editor().scrollBy(QPointF(0, 40));
    ASSERT_LT(centre().y(), scrolled.y() - 30);
    EXPECT_TRUE(highlight->bandRect().contains(centre()));
}

TEST_F(KRSymbolListScreenTests, PicturesAtPhoneAndTabletSize) {
    for (const auto& [size, name] :
         {std::pair{kPhoneSize, "symbollist-phone"}, std::pair{kTabletSize, "symbollist-tablet"}}) {
        SCOPED_TRACE(name);
        openFile(readSource("tests/cli/symbols/sample.cpp"), "sample.cpp", size);
        highlightEverything();
        KRSymbolListScreen* screen = pushSymbols();
        // More than three symbols shows that the picture holds a real list and not the empty row.
        EXPECT_GT(screen->filteredList().size(), 3u);
        saveScreenPicture(*stack, name);
    }
}

} // namespace
} // namespace kr::test
