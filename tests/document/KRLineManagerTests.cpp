/*
 * Tests how KRLineManager splits the text of a KRTextDocument into lines and keeps them current
 * through edits. Each line has a total length and a delimiter length. CR LF counts as one two-unit
 * delimiter and a lone CR or LF as one unit, while U+0085, U+2028 and U+2029 end a line without
 * counting in the delimiter. Parameterized suites check this rule for whole texts, for text typed
 * or deleted one unit at a time, and for edits at the end of the text. Other tests check the exact
 * notification sequence, which line objects survive an edit, what removed lines answer, and that
 * out-of-range calls stop on their preconditions. The last test compares the line-break scanners
 * with a reference that reads one unit at a time.
 */
#include "KRTextDocumentTestSupport.h"

#include "KRTestSeeds.h"
#include "document/KRLineBreak.h"
#include "document/KRLineManager.h"
#include "document/KRTextDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace kr;
using namespace kr::test;

namespace {

using Events = std::vector<std::string>;

// A document with the given text whose current lines are labelled L1, L2, ... for the recorder.
struct Fixture {
    // Labels are taken after setText, so L1, L2, ... name the lines as they stand before the
    // test's edit. Lines created later show up in the recorder under labels such as new1.
    explicit Fixture(std::u16string_view text) {
        document.setText(text);
        recorder.labelLines();
    }
    KRTextDocument document;
    NotificationRecorder recorder{document};
};

std::u16string lineText(KRTextDocument& document, uint32_t index) {
    return document.stringOfLineIncludingDelimiterAtIndex(index).value_or(u"<none>");
}

std::vector<std::u16string> lineTexts(KRTextDocument& document) {
    std::vector<std::u16string> texts;
    for (uint32_t i = 0; i < document.lineCount(); ++i)
        texts.push_back(lineText(document, i));
    return texts;
}

// --- The line-end rule -------------------------------------------------------------------------------

struct LineEndCase {
    std::u16string text;
    Shapes lines; // (total length, delimiter length) of each line
};

// Each text with its expected lines. Empty text has no lines, and a break at the end adds no empty
// last line. A CR directly before an LF joins it into one delimiter, but CR CR and LF CR do not:
// "\r\r\n\n" gives CR, then CR LF, then LF.
const LineEndCase kLineEndCases[] = {
    {u"", {}},
    {u"a", {{1, 0}}},
    {u"a\n", {{2, 1}}},
    {u"a\nb", {{2, 1}, {1, 0}}},
    {u"a\r\nb", {{3, 2}, {1, 0}}},
    {u"a\rb", {{2, 1}, {1, 0}}},
    {u"a\r", {{2, 1}}},
    {u"a\r\n", {{3, 2}}},
    {u"\n", {{1, 1}}},
    {u"\n\n", {{1, 1}, {1, 1}}},
    {u"\r\r", {{1, 1}, {1, 1}}},
    {u"\n\r", {{1, 1}, {1, 1}}},
    {u"\r\n\r\n", {{2, 2}, {2, 2}}},
    {u"\r\r\n\n", {{1, 1}, {2, 2}, {1, 1}}},
    // The other separators end a line but are not counted in its delimiter.
    {u"a\u2028b", {{2, 0}, {1, 0}}},
    {u"a\u2029b", {{2, 0}, {1, 0}}},
    {u"a\u0085b", {{2, 0}, {1, 0}}},
    {u"a\u2028", {{2, 0}}},
    {u"\u2028\u2028", {{1, 0}, {1, 0}}},
    {u"\u0085\n", {{1, 0}, {1, 1}}},
    {u"\r\u2028\n", {{1, 1}, {1, 0}, {1, 1}}},
    {u"a\u2029\r\nb\u0085", {{2, 0}, {2, 2}, {2, 0}}},
    // Look-alikes that are no breaks.
    {u"a\u000Bb\u000Cc\u2027d\u202A", {{8, 0}}},
};

// gtest prints test parameters through this overload, so a failing case shows its text through
// show.
void PrintTo(const LineEndCase& c, std::ostream* os) {
    *os << show(c.text);
}

class LineEndRuleTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndRuleTest, WholeTextAtOnce) {
    KRTextDocument document;
    document.setText(GetParam().text);
    EXPECT_EQ(lineShapes(document), GetParam().lines);
    expectLinesMatchText(document);
}

// The same lines must result however the text was typed: forwards (every insertion at the end of the
// text, often after a final break) and backwards (every insertion at offset 0, in front of breaks).
TEST_P(LineEndRuleTest, TypedForwardsOneCodeUnitAtATime) {
    KRTextDocument document;
    const std::u16string& text = GetParam().text;
    for (size_t i = 0; i < text.size(); ++i) {
        // Appending one unit at a time makes every CR LF form by an LF typed after a lone CR that
        // already ended a line.
        document.insertString(text.substr(i, 1), static_cast<uint32_t>(i));
        ASSERT_NO_FATAL_FAILURE(expectLinesMatchText(document));
    }
    EXPECT_EQ(lineShapes(document), GetParam().lines);
}

TEST_P(LineEndRuleTest, TypedBackwardsOneCodeUnitAtATime) {
    KRTextDocument document;
    const std::u16string& text = GetParam().text;
    for (size_t i = text.size(); i-- > 0;) {
        // Prepending one unit at a time makes every CR LF form by a CR typed in front of a line
        // that starts with an LF.
        document.insertString(text.substr(i, 1), 0);
        ASSERT_NO_FATAL_FAILURE(expectLinesMatchText(document));
    }
    EXPECT_EQ(lineShapes(document), GetParam().lines);
}

// And however it was emptied: from the front and from the back, one code unit at a time.
TEST_P(LineEndRuleTest, DeletedFromEitherEndOneCodeUnitAtATime) {
    for (bool fromFront : {true, false}) {
        SCOPED_TRACE(fromFront ? "from the front" : "from the back");
        KRTextDocument document;
        document.setText(GetParam().text);
        while (document.textLength() > 0) {
            // From the front the CR of a pair goes first, from the back its LF, so both ways of
            // splitting a pair are covered.
            document.deleteCharactersInRange({fromFront ? 0 : document.textLength() - 1, 1});
            ASSERT_NO_FATAL_FAILURE(expectLinesMatchText(document));
        }
        // Emptied text must leave no line at all, not one empty line.
        EXPECT_EQ(document.lineCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, LineEndRuleTest, ::testing::ValuesIn(kLineEndCases));

// --- The listed edge cases, with their notifications -------------------------------------------------

TEST(KRLineManagerTest, CarriageReturnLineFeedIsOneDelimiter) {
    Fixture f(u"a\r\nb");
    EXPECT_EQ(lineShapes(f.document), (Shapes{{3, 2}, {1, 0}}));
    EXPECT_EQ(f.document.stringOfLineAtIndex(0), u"a");
}

TEST(KRLineManagerTest, DeletingTheLineFeedOfAPairLeavesACarriageReturnLine) {
    Fixture f(u"a\r\nb");
    f.document.deleteCharactersInRange({2, 1});
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"a\r", u"b"}));
    EXPECT_EQ(lineShapes(f.document), (Shapes{{2, 1}, {1, 0}}));
    EXPECT_EQ(f.recorder.events(), (Events{"willChange", "willChangeLineLength L1 2", "didChange"}));
    EXPECT_EQ(f.recorder.labelAt(1), "L2");
}

// The CR left behind meets the next line; when that is a lone LF, the two are one delimiter again.
TEST(KRLineManagerTest, DeletingTheLineFeedOfAPairBeforeALoneLineFeedJoinsThatOne) {
    Fixture f(u"a\r\n\nb");
    f.document.deleteCharactersInRange({2, 1});
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"a\r\n", u"b"}));
    EXPECT_EQ(lineShapes(f.document), (Shapes{{3, 2}, {1, 0}}));
    EXPECT_EQ(f.recorder.events(),
              (Events{"willChange", "willChangeLineLength L1 2", "willChangeLineLength L2 1", "willRemove L2",
                      "didRemove 2", "willChangeLineLength L1 3", "didChange"}));
    EXPECT_EQ(f.recorder.labelAt(0), "L1");
    // L3, the "b" line, moves up to index 1 with its object intact.
    EXPECT_EQ(f.recorder.labelAt(1), "L3");
    expectLinesMatchText(f.document);
}

TEST(KRLineManagerTest, InsertingTheLineFeedBackRejoinsThePair) {
    Fixture f(u"a\rb");
    f.document.insertString(u"\n", 2);
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"a\r\n", u"b"}));
    EXPECT_EQ(lineShapes(f.document), (Shapes{{3, 2}, {1, 0}}));
    // The lone LF first becomes line 2, is found to be the second half of the pair, and joins line 1;
    // the b that followed it gets a line of its own.
    EXPECT_EQ(f.recorder.events(), (Events{"willChange", "willChangeLineLength L2 1", "willRemove L2",
                                           "didRemove 2", "willChangeLineLength L1 3", "didInsert new1",
                                           "willChangeLineLength new1 1", "didChange"}));
    EXPECT_EQ(f.recorder.labelAt(0), "L1");
}

TEST(KRLineManagerTest, InsertingBetweenCarriageReturnAndLineFeedSplitsThePair) {
    Fixture f(u"a\r\nb");
    f.document.insertString(u"x", 2);
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"a\r", u"x\n", u"b"}));
    EXPECT_EQ(lineShapes(f.document), (Shapes{{2, 1}, {2, 1}, {1, 0}}));
    EXPECT_EQ(f.recorder.events(),
              (Events{"willChange", "willChangeLineLength L1 2", "didInsert new1",
                      "willChangeLineLength new1 1", "willChangeLineLength new1 2", "didChange"}));
    EXPECT_EQ(f.recorder.labelAt(0), "L1");
    EXPECT_EQ(f.recorder.labelAt(2), "L2");
}

TEST(KRLineManagerTest, DeletingWhatSeparatesCarriageReturnFromLineFeedJoinsThem) {
    Fixture f(u"a\rb\nc");
    f.document.deleteCharactersInRange({2, 1});
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"a\r\n", u"c"}));
    EXPECT_EQ(lineShapes(f.document), (Shapes{{3, 2}, {1, 0}}));
    EXPECT_EQ(f.recorder.events(), (Events{"willChange", "willChangeLineLength L2 1", "willRemove L2",
                                           "didRemove 2", "willChangeLineLength L1 3", "didChange"}));
    EXPECT_EQ(f.recorder.labelAt(0), "L1");
    EXPECT_EQ(f.recorder.labelAt(1), "L3");
}

TEST(KRLineManagerTest, InsertingTextWithABreakSplitsTheLineAndPostsOneInsertion) {
    Fixture f(u"ab\n");
    f.document.insertString(u"x\ny", 1);
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"ax\n", u"yb\n"}));
    EXPECT_EQ(f.recorder.events(),
              (Events{"willChange", "willChangeLineLength L1 3", "didInsert new1",
                      "willChangeLineLength new1 2", "willChangeLineLength new1 3", "didChange"}));
    // The line the text went into keeps its object; the remainder is the new line.
    EXPECT_EQ(f.recorder.labelAt(0), "L1");
}

TEST(KRLineManagerTest, InsertingSeveralBreaksInsertsOneLineEach) {
    Fixture f(u"ab\ncd");
    // The inserted LF, lone CR and CR LF each end a line, so exactly three lines are inserted. The
    // last piece "4" joins the old remainder "b\n".
    f.document.insertString(u"1\n2\r3\r\n4", 1);
    EXPECT_EQ(lineTexts(f.document),
              (std::vector<std::u16string>{u"a1\n", u"2\r", u"3\r\n", u"4b\n", u"cd"}));
    const Events& events = f.recorder.events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("didInsert", 0) == 0; }),
              3);
    EXPECT_EQ(f.recorder.labelAt(0), "L1");
    EXPECT_EQ(f.recorder.labelAt(4), "L2");
    expectLinesMatchText(f.document);
}

TEST(KRLineManagerTest, SettingTheCurrentLengthStillAnnouncesIt) {
    Fixture f(u"ab\ncd");
    KRDocumentLineRef line = f.document.documentLineAtIndex(0);
    // Setting a line to the length it already has still posts willChangeLineLength. Called
    // directly on the manager, it posts no willChange or didChange.
    KRDocumentLine* result = f.document.lineManager().documentLineSetLineLength(line.get(), 3);
    EXPECT_EQ(result, line.get());
    EXPECT_EQ(f.recorder.events(), (Events{"willChangeLineLength L1 3"}));
    EXPECT_EQ(lineShapes(f.document), (Shapes{{3, 1}, {2, 0}}));
}

TEST(KRLineManagerTest, SettingALengthRecomputesTheDelimiterFromTheText) {
    // The length procedure reads the delimiter off the text: shrink line 1 of "ab\r\ncd" step by step
    // (as if the tail had moved to line 2) and see the delimiter follow.
    Fixture f(u"ab\r\ncd");
    KRLineManager& manager = f.document.lineManager();
    KRDocumentLineRef line = f.document.documentLineAtIndex(0);
    struct Step {
        uint32_t length;
        uint8_t delimiter;
    };
    for (Step step : {Step{4, 2}, Step{3, 1}, Step{2, 0}, Step{1, 0}, Step{0, 0}, Step{4, 2}}) {
        SCOPED_TRACE(step.length);
        manager.documentLineSetLineLength(line.get(), step.length);
        EXPECT_EQ(line->totalLength, step.length);
        EXPECT_EQ(line->delimiterLength(), step.delimiter);
        EXPECT_EQ(f.document.lineTree().root()->nodeTotalLength, step.length + 2);
        EXPECT_EQ(f.document.lineTree().checkInvariants(), "");
    }
}

TEST(KRLineManagerTest, RemovingTheEndOfTheTextJoinsIntoTheFirstLine) {
    Fixture f(u"ab\ncd");
    f.document.deleteCharactersInRange({2, 3});
    EXPECT_EQ(lineShapes(f.document), (Shapes{{2, 0}}));
    EXPECT_EQ(f.recorder.events(), (Events{"willChange", "willRemove L2", "didRemove 2",
                                           "willChangeLineLength L1 2", "didChange"}));
    EXPECT_EQ(f.recorder.labelAt(0), "L1");
}

TEST(KRLineManagerTest, RemovingAcrossSeveralLinesRemovesThemInOrder) {
    Fixture f(u"a\nb\nc\nd\ne");
    f.document.deleteCharactersInRange({1, 5}); // "\nb\nc\n"
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"ad\n", u"e"}));
    // Each line after the first goes in turn, so every one of them was line 2 when it left.
    EXPECT_EQ(f.recorder.events(),
              (Events{"willChange", "willRemove L2", "didRemove 2", "willRemove L3", "didRemove 2",
                      "willRemove L4", "didRemove 2", "willChangeLineLength L1 3", "didChange"}));
    EXPECT_EQ(f.recorder.labelAt(1), "L5");
}

TEST(KRLineManagerTest, ReplacingInsideALineShrinksThenGrowsIt) {
    Fixture f(u"abc\ndef");
    // A replacement acts as a deletion, then an insertion. "def" loses "e" (length 2) and then
    // gains "XY" (length 4).
    f.document.replaceCharactersInRange({5, 1}, u"XY");
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"abc\n", u"dXYf"}));
    EXPECT_EQ(f.recorder.events(),
              (Events{"willChange", "willChangeLineLength L2 2", "willChangeLineLength L2 4", "didChange"}));
}

// --- Insertions at the very end, after a final break ------------------------------------------------

struct EndInsertionCase {
    std::u16string text;
    std::u16string inserted;
    Shapes lines;
};

// Each text, the text appended at its end, and the resulting lines. A final CR joins an appended
// LF into CR LF, but an appended CR LF keeps its own delimiter. After an LF, a CR LF or a
// separator, an appended LF starts a line of its own.
const EndInsertionCase kEndInsertionCases[] = {
    {u"a\n", u"b", {{2, 1}, {1, 0}}},
    {u"a\r\n", u"b", {{3, 2}, {1, 0}}},
    {u"a\r", u"b", {{2, 1}, {1, 0}}},
    {u"a\r", u"\n", {{3, 2}}},
    {u"a\r", u"\nb", {{3, 2}, {1, 0}}},
    {u"a\r", u"\n\n", {{3, 2}, {1, 1}}},
    {u"a\r", u"\r\n", {{2, 1}, {2, 2}}},
    {u"a\r\n", u"\n", {{3, 2}, {1, 1}}},
    {u"a\r\n", u"\r\nx\r\n", {{3, 2}, {2, 2}, {3, 2}}},
    {u"a\u2028", u"b", {{2, 0}, {1, 0}}},
    {u"a\u2028", u"\n", {{2, 0}, {1, 1}}},
    {u"a\u2028", u"b\u2028c", {{2, 0}, {2, 0}, {1, 0}}},
    {u"a\u0085", u"b\nc", {{2, 0}, {2, 1}, {1, 0}}},
    {u"a\u2029", u"\u2029", {{2, 0}, {1, 0}}},
    {u"a", u"b\nc", {{3, 1}, {1, 0}}},
    {u"a", u"\n", {{2, 1}}},
    {u"a", u"\n\n", {{2, 1}, {1, 1}}},
    {u"a", u"\r", {{2, 1}}},
    {u"a\n", u"b\nc\n", {{2, 1}, {2, 1}, {2, 1}}},
    {u"a\n", u"\n\n\nb", {{2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 0}}},
    {u"\n", u"\u2028", {{1, 1}, {1, 0}}},
};

void PrintTo(const EndInsertionCase& c, std::ostream* os) {
    *os << show(c.text) << " + " << show(c.inserted);
}

class EndInsertionTest : public ::testing::TestWithParam<EndInsertionCase> {};

TEST_P(EndInsertionTest, KeepsTheLinesOfTheText) {
    const EndInsertionCase& c = GetParam();
    Fixture f(c.text);
    const uint32_t before = f.document.lineCount();
    // The insertion point is the text length, so every existing line lies before it.
    f.document.insertString(c.inserted, f.document.textLength());
    EXPECT_EQ(lineShapes(f.document), c.lines);
    expectLinesMatchText(f.document);
    // Every line before the insertion point keeps its object; only lines after them are new.
    for (uint32_t i = 0; i < before; ++i)
        EXPECT_EQ(f.recorder.labelAt(i), "L" + std::to_string(i + 1));
    // The line notifications account for every line added.
    const Events& events = f.recorder.events();
    const auto count = [&](const char* prefix) {
        return std::count_if(events.begin(), events.end(),
                             [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    // Comparing inserts minus removes with the net change in line count still holds when one edit
    // both inserts and removes lines.
    EXPECT_EQ(count("didInsert") - count("didRemove"),
              static_cast<long>(f.document.lineCount()) - static_cast<long>(before));
}

INSTANTIATE_TEST_SUITE_P(Texts, EndInsertionTest, ::testing::ValuesIn(kEndInsertionCases));

TEST(KRLineManagerTest, InsertionAfterTheFinalBreakAddsOneLine) {
    // After a final break, whatever its kind, the last line is left alone: only the new line is
    // inserted and given its length.
    for (std::u16string text : {u"a\n", u"a\r\n", u"a\u2028"}) {
        SCOPED_TRACE(show(text));
        Fixture f(text);
        f.document.insertString(u"b", f.document.textLength());
        EXPECT_EQ(f.recorder.events(),
                  (Events{"willChange", "didInsert new1", "willChangeLineLength new1 1", "didChange"}));
    }
}

// --- Deletions running to the end of the text ------------------------------------------------------

struct EndDeletionCase {
    std::u16string text;
    KRRange range;
    Shapes lines;
};

// Each text, a range running to its end, and the resulting lines. A deletion that ends the text
// right after a break leaves the line before it ending in that break, not an empty last line. In
// "\r\n\n", deleting the pair's LF brings the lone LF up behind the CR, and they form one CR LF
// line again.
const EndDeletionCase kEndDeletionCases[] = {
    {u"ab\ncd", {2, 3}, {{2, 0}}},
    {u"ab\ncd", {3, 2}, {{3, 1}}},
    {u"ab\ncd", {4, 1}, {{3, 1}, {1, 0}}},
    {u"ab\r\ncd", {4, 2}, {{4, 2}}},
    {u"ab\r\ncd", {3, 3}, {{3, 1}}},
    {u"ab\r\ncd", {2, 4}, {{2, 0}}},
    {u"a\nb\nc\n", {2, 4}, {{2, 1}}},
    {u"a\nb\nc\n", {1, 5}, {{1, 0}}},
    {u"a\nb\nc\n", {5, 1}, {{2, 1}, {2, 1}, {1, 0}}},
    {u"a\u2028bc", {2, 2}, {{2, 0}}},
    {u"a\u2028bc", {1, 3}, {{1, 0}}},
    {u"a\nb", {1, 2}, {{1, 0}}},
    {u"a\r\n", {2, 1}, {{2, 1}}},
    {u"a\r\n", {1, 2}, {{1, 0}}},
    {u"\n\n\n", {1, 2}, {{1, 1}}},
    {u"\r\n\r\n", {1, 3}, {{1, 1}}},
    {u"x\r\r\n", {2, 2}, {{2, 1}}},
    {u"\r\n\n", {1, 1}, {{2, 2}}},
    {u"\r\n\n", {1, 2}, {{1, 1}}},
};

void PrintTo(const EndDeletionCase& c, std::ostream* os) {
    *os << show(c.text) << " without {" << c.range.location << ", " << c.range.length << "}";
}

class EndDeletionTest : public ::testing::TestWithParam<EndDeletionCase> {};

TEST_P(EndDeletionTest, LeavesNoEmptyLineBehind) {
    const EndDeletionCase& c = GetParam();
    Fixture f(c.text);
    f.document.deleteCharactersInRange(c.range);
    EXPECT_EQ(lineShapes(f.document), c.lines);
    expectLinesMatchText(f.document);
    // The first line keeps its object, whatever is deleted after it.
    EXPECT_EQ(f.recorder.labelAt(0), "L1");
}

INSTANTIATE_TEST_SUITE_P(Texts, EndDeletionTest, ::testing::ValuesIn(kEndDeletionCases));

TEST(KRLineManagerTest, DeletingTheWholeLastLineRemovesIt) {
    Fixture f(u"ab\ncd");
    f.document.deleteCharactersInRange({3, 2});
    EXPECT_EQ(f.recorder.events(), (Events{"willChange", "willChangeLineLength L2 0", "willRemove L2",
                                           "didRemove 2", "didChange"}));
}

// --- Identity of line objects ------------------------------------------------------------------------

TEST(KRLineManagerTest, LinesEditedInsideKeepTheirObjects) {
    Fixture f(u"one\ntwo\r\nthree");
    std::vector<KRDocumentLineRef> lines = {f.document.documentLineAtIndex(0),
                                            f.document.documentLineAtIndex(1),
                                            f.document.documentLineAtIndex(2)};
    struct Edit {
        KRRange range;
        std::u16string text;
    };
    const Edit edits[] = {
        {{5, 0}, u"XYZ"},    // inside line 2
        {{4, 0}, u"<"},      // at the start of line 2
        {{11, 0}, u">"},     // at the end of line 2's contents, before its CR LF
        {{5, 3}, u""},       // inside line 2
        {{0, 3}, u""},       // all of line 1's contents: its LF stays
        {{1, 0}, u"\u00e9"}, // after line 1's LF, that is at the start of line 2
        {{14, 0}, u"tail"},  // line 3, at the end of the text
        {{10, 2}, u"QQQ"},   // replacement inside line 3
        {{2, 2}, u"z"},      // replacement inside line 2
    };
    // After every edit the same three objects must stand at their indexes, none marked deleted.
    // This holds even when an edit empties a line's contents or lands on a line boundary.
    for (const Edit& edit : edits) {
        std::u16string before(f.document.text());
        SCOPED_TRACE(show(before) + " edit at " + std::to_string(edit.range.location));
        f.document.replaceCharactersInRange(edit.range, edit.text);
        ASSERT_EQ(f.document.lineCount(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(f.document.documentLineAtIndex(i), lines[i]) << "line " << i + 1;
            EXPECT_FALSE(lines[i]->deleted);
        }
        expectLinesMatchText(f.document);
    }
    EXPECT_EQ(f.document.text(), u"\n\u00e9zwo>\r\ntQQQeetail");
}

TEST(KRLineManagerTest, LinesAfterAnEditKeepTheirObjects) {
    Fixture f(u"a\nb\nc\nd");
    KRDocumentLineRef c = f.document.documentLineAtIndex(2);
    KRDocumentLineRef d = f.document.documentLineAtIndex(3);
    // Offset 2 is the start of line "b". The two inserted lines go in front of it, pushing c and d
    // from indexes 2 and 3 to 4 and 5.
    f.document.insertString(u"1\n2\n", 2); // before line b
    EXPECT_EQ(f.document.documentLineAtIndex(4), c);
    EXPECT_EQ(f.document.documentLineAtIndex(5), d);
    // What remains is "b\nc\nd", so c sits at index 1 and offset 2, with line number 2, one more
    // than its index.
    f.document.deleteCharactersInRange({0, 6}); // "a\n1\n2\n"
    EXPECT_EQ(f.document.documentLineAtIndex(1), c);
    EXPECT_EQ(f.document.documentLineAtIndex(2), d);
    EXPECT_EQ(c->location(), 2u);
    EXPECT_EQ(c->lineNumber(), 2u);
}

TEST(KRLineManagerTest, RemovedLinesAreMarkedDeletedAndAnswerNoPositions) {
    Fixture f(u"ab\ncd\nef");
    KRDocumentLineRef second = f.document.documentLineAtIndex(1);
    // Deleting "\ncd\n" joins "ab" and "ef" in the first line's object and removes the second
    // line.
    f.document.deleteCharactersInRange({2, 4}); // "\ncd\n"
    EXPECT_TRUE(second->deleted);
    EXPECT_EQ(second->location(), KRNotFound);
    EXPECT_EQ(second->lineNumber(), 0u);
    EXPECT_EQ(second->nextLine(), nullptr);
    EXPECT_EQ(second->previousLine(), nullptr);
    EXPECT_EQ(second->totalLength, 3u); // its last lengths stay
    EXPECT_EQ(second->delimiterLength(), 1u);
    EXPECT_EQ(second->description(), "<KRDocumentLine deleted>");
    // The document answers 0 for the index and location of a deleted line, and no string at all.
    EXPECT_EQ(f.document.indexOfDocumentLine(second.get()), 0u);
    EXPECT_EQ(f.document.locationOfDocumentLine(second.get()), 0u);
    EXPECT_EQ(f.document.stringOfLine(second.get()), std::nullopt);
    EXPECT_EQ(f.document.stringOfLineIncludingDelimiter(second.get()), std::nullopt);
    EXPECT_EQ(lineTexts(f.document), (std::vector<std::u16string>{u"abef"}));
}

// --- Notifications see the new text ----------------------------------------------------------------

TEST(KRLineManagerTest, LineNotificationsSeeTheNewTextAndMayReadTheDocument) {
    KRTextDocument document;
    document.setText(u"a\nb\nc");
    KRDocumentLineRef first = document.documentLineAtIndex(0);
    std::vector<std::u16string> seen;
    auto& center = KRNotificationCenter::defaultCenter();
    // Each observer appends what it reads, in the order the notifications arrive.
    auto inserted =
        center.addObserver(KRTextDocumentDidInsertLineNotification, &document, [&](const KRNotification&) {
            seen.emplace_back(document.text());
            // Lines before the edit are right in the old and the new text.
            seen.push_back(document.stringOfLine(first.get()).value_or(u"?"));
        });
    auto willChange = center.addObserver(KRTextDocumentWillChangeNotification, &document,
                                         [&](const KRNotification&) { seen.emplace_back(document.text()); });
    auto didChange = center.addObserver(KRTextDocumentDidChangeNotification, &document,
                                        [&](const KRNotification&) { seen.emplace_back(document.text()); });
    document.insertString(u"X\n", 2);
    // willChange sees the old text, while didInsert and didChange both see the new one. The first
    // line, before the edit, reads "a" without its delimiter.
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"a\nb\nc", u"a\nX\nb\nc", u"a", u"a\nX\nb\nc"}));
}

// --- Violated preconditions --------------------------------------------------------------------------

[[noreturn]] void exitBecauseNotified(const KRNotification&) {
    // _Exit ends the process at once with status 3 and without the assertion message. A
    // notification sent before the precondition check therefore makes EXPECT_DEATH fail on the
    // message.
    std::_Exit(3);
}

// A range at 5 with length 1 reaches past the five-unit text.
TEST(KRLineManagerDeathTest, RemovingFromTheEndOfTheTextStopsBeforeAnyLineChanges) {
    EXPECT_DEATH(
        {
            KRTextDocument document;
            document.setText(u"ab\ncd");
            // Had any line notification gone out first, the process would end here without the message.
            auto& center = KRNotificationCenter::defaultCenter();
            auto a = center.addObserver(KRTextDocumentWillChangeLineLengthNotification, nullptr,
                                        exitBecauseNotified);
            auto b =
                center.addObserver(KRTextDocumentWillRemoveLineNotification, nullptr, exitBecauseNotified);
            document.lineManager().removeRange({5, 1});
        },
        "Invalid parameter not satisfying: location < lineLocation \\+ line\\.totalLength");
}

// Offset 6 lies past the end of the five-unit text. Any didInsert sent before the check would end
// the process without the message.
TEST(KRLineManagerDeathTest, InsertingBeyondTheTextStops) {
    EXPECT_DEATH(
        {
            KRTextDocument document;
            document.setText(u"ab\ncd");
            auto token = KRNotificationCenter::defaultCenter().addObserver(
                KRTextDocumentDidInsertLineNotification, nullptr, exitBecauseNotified);
            document.lineManager().insertText(u"x\ny", 6);
        },
        "Invalid parameter not satisfying: location <= _root\\.nodeTotalLength");
}

TEST(KRLineManagerDeathTest, LineLengthBeyondTheTextStops) {
    EXPECT_DEATH(
        {
            KRTextDocument document;
            document.setText(u"ab\ncd");
            document.lineManager().documentLineSetLineLength(document.documentLineAtIndex(1).get(), 3);
        },
        "Invalid parameter not satisfying: lineLocation \\+ length <= \\[document textLength\\]");
}

} // namespace

namespace {

// The line-end rule read one unit at a time, as its comment states it.
KRLineBreakStep referenceLineBreak(std::u16string_view text, uint32_t start) {
    // Gives where the line's contents end and where the next line starts. With no break after
    // start, both are the text length.
    for (uint32_t i = start; i < text.size(); ++i) {
        const char16_t c = text[i];
        // CR followed by LF is tested before the single-unit breaks, so the pair yields one
        // two-unit step.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') return {i, i + 2};
        if (c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029) return {i, i + 1};
    }
    const auto n = static_cast<uint32_t>(text.size());
    return {n, n};
}

} // namespace

// The scans pass over eight units at a time where no line can end: every break is still found, also
// right before, inside and after such runs, and characters near the separators (U+0084, U+0086, U+2027,
// U+202A, é) end nothing. A CR LF pair may straddle two blocks, or a block and the units after the last.
TEST(LineBreakTest, RandomTextsBreakWhereTheRuleSays) {
    const std::vector<std::u16string> pieces = {
        u"a",      u"abcdefg", u"0123456789abcdef", u"\t",     u" ",      u"\n",     u"\r",     u"\r\n",
        u"\u0085", u"\u2028",  u"\u2029",           u"\u0084", u"\u0086", u"\u2027", u"\u202A", u"\u00E9"};
    for (uint64_t seed : KRTestSeeds({1, 2, 3})) {
        SCOPED_TRACE(seed);
        std::mt19937_64 random(seed);
        for (int round = 0; round < 300; ++round) {
            std::u16string text;
            for (uint64_t count = random() % 40; count > 0; --count)
                text += pieces[random() % pieces.size()];
            // Every start is checked, including the text length itself, where no break can follow.
            for (uint32_t start = 0; start <= text.size(); ++start) {
                const KRLineBreakStep expected = referenceLineBreak(text, start);
                const KRLineBreakStep found = KRNextLineBreak(text, start);
                ASSERT_EQ(found.contentsEnd, expected.contentsEnd) << "from " << start;
                ASSERT_EQ(found.end, expected.end) << "from " << start;
            }
            // The one-pass scan of a whole text gives the same lines, step after step.
            std::vector<std::pair<uint32_t, uint32_t>> expectedSteps, steps;
            // The reference steps stop at the text end, so empty text gives no step and a final
            // break adds no empty one.
            for (uint32_t start = 0; start < text.size();) {
                const KRLineBreakStep step = referenceLineBreak(text, start);
                expectedSteps.emplace_back(step.contentsEnd, step.end);
                start = step.end;
            }
            KRForEachLineBreak(text,
                               [&](KRLineBreakStep step) { steps.emplace_back(step.contentsEnd, step.end); });
            ASSERT_EQ(steps, expectedSteps);
        }
    }
}
