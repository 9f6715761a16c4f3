/*
 * Tests for KRScopedLine, which builds a line from segments of given lengths, each tied to a node
 * of a KRScopeTree, looks up the node at an offset, and turns the line into an attributed string
 * whose runs take their colours from a KRSyntaxTheme. The fixture holds a theme with a default
 * foreground plus keyword and comment colours, and a tree with source.t at the top and keyword.t
 * and comment.t beneath it. The tests cover offset lookup, segments that reach past a shorter
 * text, and how runs merge on a long line.
 */
#include "syntax/KRScopeTree.h"
#include "syntax/KRScopedLine.h"
#include "syntax/KRSyntaxTheme.h"

#include "KRSyntaxTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kr {
namespace {

using test::dictionaryFromJSON;

class KRScopeTreeScopedLineTest : public ::testing::Test {
protected:
    // The first settings entry has no scope, so it gives the default foreground; the keyword and
    // comment entries give the colours the runs are checked against.
    KRSyntaxTheme theme{dictionaryFromJSON(R"({
        "name": "Test",
        "settings": [
            {"settings": {"foreground": "#FFFFFF"}},
            {"name": "Keyword", "scope": "keyword", "settings": {"foreground": "#FF0000"}},
            {"name": "Comment", "scope": "comment", "settings": {"foreground": "#00FF00"}}
        ]
    })")};
    KRScopeTree tree;
    // Members are initialised in declaration order, so tree must stay declared before these node
    // pointers that are taken from it.
    KRScopeTreeNode* source = tree.rootNode()->subnodeWithScopePart("source.t");
    KRScopeTreeNode* keyword = source->subnodeWithScopePart("keyword.t");
    KRScopeTreeNode* comment = source->subnodeWithScopePart("comment.t");
};

// Segments of 2, 0 and 3 units cover offsets 0 to 4: 0 and 1 fall in keyword, 2 to 4 in source,
// and 5 lies past the line's end, so it has no node.
TEST_F(KRScopeTreeScopedLineTest, FindsTheSegmentOfAnOffsetAndNoneAfterTheLine) {
    KRScopedLine line;
    line.addSegmentWithLength(2, keyword);
    line.addSegmentWithLength(0, comment);
    line.addSegmentWithLength(3, source);
    EXPECT_EQ(line.lineSegments().size(), 2u) << "an empty segment is no segment";
    EXPECT_EQ(line.scopeTreeNodeAtLocation(0), keyword);
    EXPECT_EQ(line.scopeTreeNodeAtLocation(1), keyword);
    EXPECT_EQ(line.scopeTreeNodeAtLocation(2), source);
    EXPECT_EQ(line.scopeTreeNodeAtLocation(4), source);
    EXPECT_EQ(line.scopeTreeNodeAtLocation(5), nullptr);
    EXPECT_EQ(source->subnodeWithScopePart("keyword.t"), keyword) << "one node per scope path";
    EXPECT_EQ(keyword->scopeString(), "source.t keyword.t");
}

TEST_F(KRScopeTreeScopedLineTest, AShortLineShortensASegmentOneUnitTooLongAndDropsOnesFurtherOut) {
    KRScopedLine line;
    line.addSegmentWithLength(2, keyword);
    line.addSegmentWithLength(4, source);
    // The text is 5 units and the segments total 6, so the source segment is one unit too long and
    // is cut to start 2, length 3.
    auto attributed = line.attributedStringWithString(u"if x\n", theme, 0, false);
    ASSERT_EQ(attributed.runs.size(), 2u);
    EXPECT_EQ(attributed.runs[1].range, (KRRange{2, 3}));
    ASSERT_TRUE(attributed.paragraphStyle);

    // Now the text is 3 units and the source segment would end at 6, well past the end, so it is
    // dropped and only the keyword run remains.
    attributed = line.attributedStringWithString(u"if\n", theme, 0, false);
    ASSERT_EQ(attributed.runs.size(), 1u);
    EXPECT_EQ(attributed.runs[0].range, (KRRange{0, 2}));
}

// Traced: 120 keyword units, 2 plain source blanks and 40 more keyword units merge into one run of
// 162; the comment's blank at 162 is a run of its own, and the newline at 203 gets the theme's
// default attributes.
TEST_F(KRScopeTreeScopedLineTest, ALongLineMergesOnlyPlainBlanksAndEqualNeighbours) {
    // keyword, plain blanks, keyword, a blank inside a comment, keyword: the comment's blank is coloured,
    // so it ends the keyword run.
    std::u16string text(120, u'a');
    text += u"  ";
    text += std::u16string(40, u'b');
    text += u" ";
    text += std::u16string(40, u'c');
    text += u"\n";
    KRScopedLine line;
    line.addSegmentWithLength(120, keyword);
    line.addSegmentWithLength(2, source);
    line.addSegmentWithLength(40, keyword);
    line.addSegmentWithLength(1, comment);
    line.addSegmentWithLength(40, keyword);
    line.addSegmentWithLength(1, source);
    auto attributed = line.attributedStringWithString(text, theme, 0, false);
    ASSERT_EQ(attributed.runs.size(), 4u);
    EXPECT_EQ(attributed.runs[0].range, (KRRange{0, 162}));
    EXPECT_EQ(attributed.runs[1].range, (KRRange{162, 1}));
    EXPECT_EQ(attributed.runs[1].attributes->foregroundColor, (KRColor{0, 1, 0, 1}));
    EXPECT_EQ(attributed.runs[2].range, (KRRange{163, 40}));
    EXPECT_EQ(attributed.runs[3].range, (KRRange{203, 1}));
    EXPECT_EQ(attributed.runs[3].attributes, theme.attributedStringAttributes());
}

// The text is 250 units and the comment segment would end at 251, so only the keyword run of 100
// units is produced.
TEST_F(KRScopeTreeScopedLineTest, ALongLineStopsAtASegmentThatRunsPastIt) {
    std::u16string text(250, u'x');
    KRScopedLine line;
    line.addSegmentWithLength(100, keyword);
    line.addSegmentWithLength(151, comment);
    auto attributed = line.attributedStringWithString(text, theme, 0, false);
    ASSERT_EQ(attributed.runs.size(), 1u);
    EXPECT_EQ(attributed.runs[0].range, (KRRange{0, 100}));
}

} // namespace
} // namespace kr
