/*
 * Exercises `KRDocumentHighlighter` over a `KRTextDocument` with a small grammar of block
 * comments, strings, keywords and "def" definitions. The tests cover full and partial passes of
 * `highlightUpToNumberOfLines`, which lines an edit invalidates, highlight reports, theme
 * attributes, attributed lines and the symbol list. Most tests edit the document, highlight again,
 * and compare the per-line scope strings from `scopes` with `freshScopes`, which parses the same
 * text with a new highlighter. Incremental results must therefore equal a parse from scratch.
 * After edits, `checkInvariants` must return an empty string.
 */
#include "document/KRTextDocument.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRScopeTreeNode.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxPreferences.h"
#include "syntax/KRSyntaxTheme.h"

#include "KRSyntaxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace kr {
namespace {

using test::dictionaryFromJSON;
namespace fs = std::filesystem;

// The value `firstInvalidLine` returns once no line is left to highlight.
constexpr uint32_t kDone = KRDocumentHighlighter::kNoInvalidLine;

// Block comments, strings, keywords and "def Type::name" definitions.
constexpr std::string_view kGrammar = R"json({
    "scopeName": "source.t",
    "patterns": [
        {"name": "comment.block.t", "begin": "/\\*", "end": "\\*/"},
        {"name": "string.quoted.t", "begin": "\"", "end": "\""},
        {"match": "\\b(def)\\s+(\\w+::)?(\\w+)",
         "captures": {"1": {"name": "keyword.t"}, "2": {"name": "entity.name.type.t"},
                      "3": {"name": "entity.name.function.t"}}},
        {"name": "keyword.t", "match": "\\b(if|else|return)\\b"}
    ]
})json";

// The first entry has no scope and sets the default colours. Keywords are red and comments green,
// and tests compare against these as `KRColor{1, 0, 0, 1}` and `KRColor{0, 1, 0, 1}`.
constexpr std::string_view kTheme = R"({
    "name": "Test",
    "settings": [
        {"settings": {"background": "#000000", "foreground": "#FFFFFF"}},
        {"name": "Keyword", "scope": "keyword", "settings": {"foreground": "#FF0000"}},
        {"name": "Comment", "scope": "comment", "settings": {"foreground": "#00FF00"}}
    ]
})";

// Converts UTF-8 test text to the UTF-16 the document stores.
std::u16string u16(std::string_view text) {
    return KRUTF8ToUTF16(text);
}

// Fixture holding one collection, grammar and theme that every test's highlighters share.
class KRDocumentHighlighterTest : public ::testing::Test {
protected:
    // Must stay declared before `grammar`, whose initializer adds the definition to it: members
    // are initialised in declaration order.
    KRSyntaxDefinitionCollection collection;
    KRSyntaxNode* grammar = collection.addSyntaxDefinition(dictionaryFromJSON(kGrammar));
    // Held in a `shared_ptr` because highlighters keep the theme, and tests read attributes from
    // it after handing it over.
    std::shared_ptr<KRSyntaxTheme> theme = std::make_shared<KRSyntaxTheme>(dictionaryFromJSON(kTheme));

    std::unique_ptr<KRDocumentHighlighter> highlighterFor(KRTextDocument& document) {
        return std::make_unique<KRDocumentHighlighter>(document, grammar, theme, &collection);
    }

    // Per line, the runs of equal scope paths over its content (delimiter left out): "start-end path|...".
    static std::vector<std::string> scopes(KRDocumentHighlighter& highlighter, KRTextDocument& document) {
        std::vector<std::string> lines;
        for (uint32_t n = 1; n <= document.lineCount(); ++n) {
            auto line = highlighter.highlightedLineIfAvailableWithNumber(n);
            if (!line) {
                lines.push_back("<none>");
                continue;
            }
            // `length()` is the content without the line delimiter, while `totalLength` includes
            // it; the segments must add up to the latter.
            const KRDocumentLineRef documentLine = document.documentLineAtIndex(n - 1);
            const uint32_t content = documentLine->length();
            uint32_t covered = 0;
            for (const auto& segment : line->lineSegments())
                covered += segment.length;
            EXPECT_EQ(covered, documentLine->totalLength) << "line " << n << " is not covered exactly";
            std::string out, last;
            uint32_t start = 0, runStart = 0;
            for (const auto& segment : line->lineSegments()) {
                // Segments are clipped to the content, so a segment lying wholly in the delimiter
                // is skipped by the `start < end` check below.
                const uint32_t end = std::min(start + segment.length, content);
                const std::string path = segment.scopeTreeNode->scopeString();
                // Neighbouring segments with equal paths merge into one run, and a run is written
                // out when the path changes. For "if x1 return "s"" this gives runs 0-2 keyword,
                // 2-6 plain, 6-12 keyword, and so on.
                if (start < end && path != last) {
                    if (!last.empty())
                        out += std::to_string(runStart) + "-" + std::to_string(start) + " " + last + "|";
                    last = path;
                    runStart = start;
                }
                start += segment.length;
            }
            // Closes the last run at the end of the content.
            if (!last.empty())
                out += std::to_string(runStart) + "-" + std::to_string(std::min(start, content)) + " " + last;
            lines.push_back(out);
        }
        return lines;
    }

    // Full parse of the text by a new highlighter, asserting that the pass left nothing invalid.
    std::vector<std::string> freshScopes(std::u16string_view text) {
        KRTextDocument document;
        document.setText(text);
        auto highlighter = highlighterFor(document);
        highlighter->highlightUpToNumberOfLines(0, 0);
        EXPECT_EQ(highlighter->firstInvalidLine(), kDone);
        return scopes(*highlighter, document);
    }

    // Turns a 1-based line number into the document location where that line starts.
    static uint32_t lineStart(KRTextDocument& document, uint32_t lineNumber) {
        return document.documentLineAtIndex(lineNumber - 1)->location();
    }
};

// Each line is "if xN return "s"", with its string closed on the same line. Every line therefore
// ends in the state it began in, so an edit inside a line need not spread to later lines.
std::u16string numberedLines(uint32_t count) {
    std::string text;
    for (uint32_t n = 1; n <= count; ++n)
        text += "if x" + std::to_string(n) + " return \"s\"\n";
    return u16(text);
}

TEST_F(KRDocumentHighlighterTest, HighlightsFromLineOneToTheEndAndThenHasNothingLeft) {
    KRTextDocument document;
    document.setText(numberedLines(250));
    auto highlighter = highlighterFor(document);
    EXPECT_EQ(highlighter->firstInvalidLine(), 1u);
    EXPECT_EQ(highlighter->highlightedLineIfAvailableWithNumber(1), nullptr);

    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(100, 0), 100u);
    EXPECT_EQ(highlighter->firstInvalidLine(), 101u);
    EXPECT_NE(highlighter->highlightedLineIfAvailableWithNumber(100), nullptr);
    EXPECT_EQ(highlighter->highlightedLineIfAvailableWithNumber(101), nullptr);

    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0), 150u);
    EXPECT_EQ(highlighter->firstInvalidLine(), kDone);
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0), 0u);
    EXPECT_EQ(highlighter->checkInvariants(), "");

    const auto lines = scopes(*highlighter, document);
    EXPECT_EQ(lines[0], "0-2 source.t keyword.t|2-6 source.t|6-12 source.t keyword.t|12-13 source.t|"
                        "13-16 source.t string.quoted.t");
}

TEST_F(KRDocumentHighlighterTest, ACancelledOperationHighlightsNothing) {
    KRTextDocument document;
    document.setText(numberedLines(10));
    auto highlighter = highlighterFor(document);
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0, &cancelled), 0u);
    EXPECT_EQ(highlighter->firstInvalidLine(), 1u);
    cancelled = false;
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0, &cancelled), 10u);
}

TEST_F(KRDocumentHighlighterTest, TypingInsideALineWhoseEndStateStaysReparsesOnlyThatLine) {
    KRTextDocument document;
    document.setText(numberedLines(50));
    auto highlighter = highlighterFor(document);
    highlighter->highlightUpToNumberOfLines(0, 0);

    document.insertString(u"else ", lineStart(document, 20) + 3);
    EXPECT_EQ(highlighter->firstInvalidLine(), 20u);
    EXPECT_EQ(highlighter->highlightedLineIfAvailableWithNumber(20), nullptr);
    EXPECT_NE(highlighter->highlightedLineIfAvailableWithNumber(21), nullptr);
    EXPECT_EQ(highlighter->checkInvariants(), "");

    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0), 1u);
    EXPECT_EQ(highlighter->firstInvalidLine(), kDone);
    EXPECT_EQ(scopes(*highlighter, document), freshScopes(document.text()));
    EXPECT_EQ(scopes(*highlighter, document)[19].substr(0, 30), "0-2 source.t keyword.t|2-3 sou");
}

TEST_F(KRDocumentHighlighterTest, OpeningABlockCommentInvalidatesLaterLinesUntilOneEndsAsBefore) {
    KRTextDocument document;
    document.setText(numberedLines(1000));
    auto highlighter = highlighterFor(document);
    highlighter->highlightUpToNumberOfLines(0, 0);
    const auto before = scopes(*highlighter, document);

    document.insertString(u"/*", lineStart(document, 10) + 2);
    EXPECT_EQ(highlighter->firstInvalidLine(), 10u);
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(5, 0), 5u);
    EXPECT_EQ(highlighter->firstInvalidLine(), 15u);
    EXPECT_EQ(scopes(*highlighter, document)[13], "0-17 source.t comment.block.t");
    // Lines not reached yet keep their old highlighting until they are parsed.
    EXPECT_EQ(scopes(*highlighter, document)[15], before[15]);

    // Closing the comment on the same line: lines 10 to 14 end differently from what they stored, line 15
    // ends as it did before the comment, and there the run stops.
    document.insertString(u"*/", lineStart(document, 10) + 19);
    EXPECT_EQ(highlighter->firstInvalidLine(), 10u);
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0), 6u);
    EXPECT_EQ(highlighter->firstInvalidLine(), kDone);
    const auto closed = scopes(*highlighter, document);
    EXPECT_EQ(closed, freshScopes(document.text()));
    EXPECT_EQ(closed[9], "0-2 source.t keyword.t|2-21 source.t comment.block.t");
    EXPECT_EQ(closed[10], before[10]);

    // Left open, it runs to the end of the text.
    document.deleteCharactersInRange({lineStart(document, 10) + 19, 2});
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0), 991u);
    const auto commented = scopes(*highlighter, document);
    EXPECT_EQ(commented[999], "0-19 source.t comment.block.t");
    EXPECT_EQ(commented, freshScopes(document.text()));
}

// A report names the lines each call highlighted, by 0-based index: the 1-based line 10 is index 9.
TEST_F(KRDocumentHighlighterTest, AReportNamesTheLinesEachCallHighlighted) {
    KRTextDocument document;
    document.setText(numberedLines(300));
    auto highlighter = highlighterFor(document);
    KRHighlightReport whole;
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0, nullptr, &whole), 300u);
    EXPECT_EQ(whole.lines(), (std::vector<KRLineSpan>{{KRLineIndex(0), 300}}));

    document.insertString(u"/*", lineStart(document, 10));
    KRHighlightReport first, rest, none;
    // Fifty lines from index 9. The next pass starts at index 59 and covers 300 − 59 = 241 lines,
    // and a pass with nothing to do leaves the report empty.
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(50, 0, nullptr, &first), 50u);
    EXPECT_EQ(first.lines(), (std::vector<KRLineSpan>{{KRLineIndex(9), 50}}));
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0, nullptr, &rest), 241u);
    EXPECT_EQ(rest.lines(), (std::vector<KRLineSpan>{{KRLineIndex(59), 241}}));
    EXPECT_EQ(rest.lineCount(), 241u);
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0, nullptr, &none), 0u);
    EXPECT_TRUE(none.empty());
}

TEST_F(KRDocumentHighlighterTest, InsertedLinesAreInvalidAndTheListsKeepOneEntryPerLine) {
    KRTextDocument document;
    document.setText(numberedLines(20));
    auto highlighter = highlighterFor(document);
    highlighter->highlightUpToNumberOfLines(0, 0);

    document.insertString(u"\"open\nstill\n", lineStart(document, 8));
    EXPECT_EQ(document.lineCount(), 22u);
    EXPECT_EQ(highlighter->checkInvariants(), "");
    EXPECT_EQ(highlighter->firstInvalidLine(), 8u);
    EXPECT_EQ(highlighter->highlightedLineIfAvailableWithNumber(9), nullptr);
    EXPECT_EQ(highlighter->highlightedLineIfAvailableWithNumber(10), nullptr);
    highlighter->highlightUpToNumberOfLines(0, 0);
    EXPECT_EQ(scopes(*highlighter, document), freshScopes(document.text()));
    EXPECT_EQ(scopes(*highlighter, document)[8], "0-5 source.t string.quoted.t");
}

// Lines are "if", `"a`, `b"`, "return" and "else".
TEST_F(KRDocumentHighlighterTest, RemovingAMiddleLineInvalidatesItsSuccessorAndTheLastLineNothing) {
    KRTextDocument document;
    document.setText(u"if\n\"a\nb\"\nreturn\nelse\n");
    auto highlighter = highlighterFor(document);
    highlighter->highlightUpToNumberOfLines(0, 0);

    // Line 2 opens a string that line 3 closes; without line 2, line 3 opens one.
    const uint32_t start = lineStart(document, 2);
    document.deleteCharactersInRange({start, 3});
    EXPECT_EQ(document.lineCount(), 4u);
    EXPECT_EQ(highlighter->checkInvariants(), "");
    EXPECT_EQ(highlighter->firstInvalidLine(), 2u);
    EXPECT_EQ(highlighter->highlightedLineIfAvailableWithNumber(2), nullptr);
    highlighter->highlightUpToNumberOfLines(0, 0);
    EXPECT_EQ(scopes(*highlighter, document), freshScopes(document.text()));
    EXPECT_EQ(scopes(*highlighter, document)[2], "0-6 source.t string.quoted.t");

    const auto kept = scopes(*highlighter, document);
    // Removing "else" with its line break deletes the last line. No later line depends on it, so
    // the pass has nothing to do and the first three lines keep their highlighting.
    document.deleteCharactersInRange({lineStart(document, 4), 5});
    EXPECT_EQ(document.lineCount(), 3u);
    EXPECT_EQ(highlighter->checkInvariants(), "");
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0), 0u);
    EXPECT_EQ(highlighter->firstInvalidLine(), kDone);
    EXPECT_EQ(scopes(*highlighter, document), std::vector<std::string>(kept.begin(), kept.begin() + 3));
}

TEST_F(KRDocumentHighlighterTest, ANewTextStartsAgainAtLineOne) {
    KRTextDocument document;
    document.setText(numberedLines(30));
    auto highlighter = highlighterFor(document);
    highlighter->highlightUpToNumberOfLines(0, 0);

    document.setText(u"/* a\nb */ if\n");
    EXPECT_EQ(highlighter->firstInvalidLine(), 1u);
    EXPECT_EQ(highlighter->checkInvariants(), "");
    EXPECT_EQ(highlighter->highlightedLineIfAvailableWithNumber(1), nullptr);
    EXPECT_EQ(highlighter->highlightUpToNumberOfLines(0, 0), 2u);
    EXPECT_EQ(scopes(*highlighter, document),
              (std::vector<std::string>{"0-4 source.t comment.block.t",
                                        "0-4 source.t comment.block.t|4-5 source.t|5-7 source.t keyword.t"}));
}

TEST_F(KRDocumentHighlighterTest, HighlightLineWithNumberHighlightsTheLinesBeforeItFirst) {
    KRTextDocument document;
    document.setText(u"if\n/*\nx\n*/ if\n");
    auto highlighter = highlighterFor(document);
    auto line = highlighter->highlightLineWithNumber(3);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->scopeTreeNodeAtLocation(0)->scopeString(), "source.t comment.block.t");
    EXPECT_EQ(highlighter->firstInvalidLine(), 4u);
    // For a line already parsed, the stored line is returned.
    EXPECT_EQ(highlighter->highlightLineWithNumber(2), highlighter->highlightedLineIfAvailableWithNumber(2));
    // A number past the last line gives null.
    EXPECT_EQ(highlighter->highlightLineWithNumber(9), nullptr);
}

// Random deletions of 1 to 6 characters and insertions of pieces that open and close comments and
// strings. Between edits, passes of 0 to 3 lines run, and 0 means the whole rest. Every 50th step
// does a full pass and compares the result with a parse from scratch.
TEST_F(KRDocumentHighlighterTest, WholeIncrementalAndCRLFTextsGiveTheSameScopes) {
    const std::vector<std::u16string> pieces = {u"/*", u"*/", u"\n", u"\"", u"def A::b", u"if ", u"x", u"  "};
    KRTextDocument document;
    document.setText(numberedLines(40));
    auto highlighter = highlighterFor(document);
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        const uint32_t length = document.textLength();
        if (random() % 3 == 0 && length > 0) {
            const uint32_t location = random() % length;
            document.deleteCharactersInRange(
                {location, std::min<uint32_t>(random() % 6 + 1, length - location)});
        } else {
            document.insertString(pieces[random() % pieces.size()], random() % (length + 1));
        }
        // The invariants must hold after every edit, before any pass has run.
        ASSERT_EQ(highlighter->checkInvariants(), "") << step;
        highlighter->highlightUpToNumberOfLines(random() % 4, 0);
        if (step % 50 == 49) {
            highlighter->highlightUpToNumberOfLines(0, 0);
            ASSERT_EQ(scopes(*highlighter, document), freshScopes(document.text())) << step;
        }
    }
    highlighter->highlightUpToNumberOfLines(0, 0);
    const auto incremental = scopes(*highlighter, document);
    EXPECT_EQ(incremental, freshScopes(document.text()));

    // The same text with "\r\n" delimiters must give the same scopes, since `scopes` leaves
    // delimiters out.
    std::u16string crlf;
    for (char16_t c : document.text()) {
        if (c == u'\n') crlf += u'\r';
        crlf += c;
    }
    EXPECT_EQ(freshScopes(crlf), incremental);
}

// "markup.other" never occurs in the text, yet a node is returned for it under the comment, and
// its attributes are read below.
TEST_F(KRDocumentHighlighterTest, UnstyledScopesShareTheThemeMapAndStyledOnesInheritDownTheTree) {
    KRTextDocument document;
    document.setText(u"/* if */ if\n");
    auto highlighter = highlighterFor(document);
    highlighter->highlightUpToNumberOfLines(0, 0);
    KRScopeTreeNode* root = highlighter->scopeTree().rootNode();
    KRScopeTreeNode* source = root->subnodeWithScopePart("source.t");
    KRScopeTreeNode* comment = source->subnodeWithScopePart("comment.block.t");
    KRScopeTreeNode* keyword = source->subnodeWithScopePart("keyword.t");
    KRScopeTreeNode* inner = comment->subnodeWithScopePart("markup.other");

    // A scope the theme does not style gets the very same attributes object as the theme's
    // defaults.
    EXPECT_EQ(source->attributedStringAttributesWithTheme(*theme), theme->attributedStringAttributes());
    EXPECT_EQ(keyword->attributedStringAttributesWithTheme(*theme)->foregroundColor, (KRColor{1, 0, 0, 1}));
    // A styled scope changes only its colour and keeps the default font.
    EXPECT_EQ(keyword->attributedStringAttributesWithTheme(*theme)->font,
              theme->attributedStringAttributes()->font);
    // An unstyled scope inside a comment keeps the comment's colour.
    EXPECT_EQ(*inner->attributedStringAttributesWithTheme(*theme),
              *comment->attributedStringAttributesWithTheme(*theme));
    EXPECT_EQ(inner->attributedStringAttributesWithTheme(*theme)->foregroundColor, (KRColor{0, 1, 0, 1}));
    EXPECT_TRUE(inner->hasParent(source));
    EXPECT_FALSE(source->hasParent(inner));

    auto line = highlighter->attributedStringForLineNumber(1, 300, false);
    ASSERT_TRUE(line);
    ASSERT_EQ(line->runs.size(), 4u);
    EXPECT_EQ(line->runs[0].range, (KRRange{0, 8}));
    EXPECT_EQ(line->runs[0].attributes->foregroundColor, (KRColor{0, 1, 0, 1}));
    EXPECT_EQ(line->runs[2].range, (KRRange{9, 2}));
    EXPECT_EQ(line->runs[2].attributes->foregroundColor, (KRColor{1, 0, 0, 1}));
    EXPECT_EQ(line->runs[3].range, (KRRange{11, 1}));
    EXPECT_FALSE(highlighter->attributedStringForLineNumber(2, 300, false));

    // A new theme is used at once: no attribute of the old one stays cached.
    auto plain = std::make_shared<KRSyntaxTheme>(dictionaryFromJSON(R"({"name": "Plain", "settings": []})"));
    // After `setTheme`, the keyword node yields the new theme's defaults, because "Plain" styles
    // nothing.
    highlighter->setTheme(plain);
    EXPECT_EQ(keyword->attributedStringAttributesWithTheme(*plain), plain->attributedStringAttributes());
}

// Repeats "if " until the line reaches 250 characters (84 × 3 = 252), then adds a line break.
TEST_F(KRDocumentHighlighterTest, LongLinesMergeBlanksIntoTheRunBeforeThem) {
    std::u16string text;
    while (text.size() < 250)
        text += u"if ";
    text += u"\n";
    KRTextDocument document;
    document.setText(text + u"if\tx\n");
    auto highlighter = highlighterFor(document);
    highlighter->highlightUpToNumberOfLines(0, 0);

    auto line = highlighter->attributedStringForLineNumber(1, 300, false);
    ASSERT_TRUE(line);
    // Keywords and the blanks between them are one run; the last blank with the delimiter is plain text.
    ASSERT_EQ(line->runs.size(), 2u);
    const uint32_t length = uint32_t(text.size());
    // All keywords and the blanks between them form one run of length − 2, and the last blank with
    // the line break forms the second run.
    EXPECT_EQ(line->runs[0].range, (KRRange{0, length - 2}));
    EXPECT_EQ(line->runs[0].attributes->foregroundColor, (KRColor{1, 0, 0, 1}));
    EXPECT_EQ(line->runs[1].range, (KRRange{length - 2, 2}));

    auto tabbed = highlighter->attributedStringForLineNumber(2, 300, false);
    ASSERT_TRUE(tabbed);
    // The tab after "if" at offset 2 is listed as an invisible tab.
    EXPECT_EQ(tabbed->invisibleTabs, (std::vector<KRRange>{{2, 1}}));
    EXPECT_EQ(tabbed->runs.size(), 2u);
}

// Writes preference files into a folder named after the process id and loads them into the
// collection's preferences.
class KRDocumentHighlighterSymbolListTest : public KRDocumentHighlighterTest {
protected:
    fs::path folder = fs::temp_directory_path() / ("quillomat-highlighter-" + std::to_string(::getpid()));

    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    // The `ofstream` is a temporary, so it is flushed and closed at the end of its statement,
    // before the file is loaded.
    void preference(const std::string& name, const std::string& json) {
        const fs::path path = folder / (name + ".tmPreferences");
        std::ofstream(path) << json;
        collection.preferences().loadSyntaxPreference(path);
    }
};

TEST_F(KRDocumentHighlighterSymbolListTest, AdjacentSymbolsMergeIntoOneTransformedItem) {
    // "def Shape::area" produces an adjacent type scope, "Shape::", and function scope, "area".
    // Both are listed, and the transformation for types turns a trailing "::" into ".".
    preference("Types", R"({"name": "Types", "scope": "entity.name.type",
        "settings": {"showInSymbolList": 1, "symbolTransformation": "s/::$/./"}})");
    preference("Functions", R"({"name": "Functions", "scope": "entity.name.function",
        "settings": {"showInSymbolList": 1, "symbolTransformation": "s/^/fn /"}})");
    KRTextDocument document;
    document.setText(u"if\ndef Shape::area\n\ndef main if\n");
    auto highlighter = highlighterFor(document);
    // Symbols come from highlighted lines only, so the list is empty before the first pass.
    EXPECT_TRUE(highlighter->symbolList().empty()) << "nothing is highlighted yet";
    highlighter->highlightUpToNumberOfLines(0, 0);

    const auto items = highlighter->symbolList();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(KRUTF16ToUTF8(items[0].symbol), "fn Shape.area");
    EXPECT_EQ(items[0].lineNumber, 2u);
    EXPECT_EQ(items[0].range, (KRRange{7, 11}));
    EXPECT_EQ(items[0].scopeTreeNode->scopeString(), "source.t entity.name.type.t");
    EXPECT_EQ(KRUTF16ToUTF8(items[1].symbol), "fn main");
    EXPECT_EQ(items[1].lineNumber, 4u);
    EXPECT_EQ(items[1].range, (KRRange{24, 4}));
}

// Types have `showInSymbolList` set to 0, so "Hidden::" is left out and only the function name is
// listed.
TEST_F(KRDocumentHighlighterSymbolListTest, HiddenPreferencesListNothingAndASymbolAtTheEndIsClosed) {
    preference("Hidden", R"({"name": "Hidden", "scope": "entity.name.type",
        "settings": {"showInSymbolList": 0}})");
    preference("Functions", R"({"name": "Functions", "scope": "entity.name.function",
        "settings": {"showInSymbolList": 1}})");
    KRTextDocument document;
    document.setText(u"def Hidden::shown\ndef last");
    auto highlighter = highlighterFor(document);
    highlighter->highlightUpToNumberOfLines(0, 0);
    const auto items = highlighter->symbolList();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(KRUTF16ToUTF8(items[0].symbol), "shown");
    EXPECT_EQ(KRUTF16ToUTF8(items[1].symbol), "last");
    EXPECT_EQ(items[1].range, (KRRange{22, 4}));
}

// A scope name with blanks names several scopes, one level each, as grammars of this format use it: the
// theme's style for the second name applies, and a region with such a name that ends on a later line leaves
// the path as it found it.
TEST_F(KRDocumentHighlighterTest, AScopeNameWithBlanksIsOneLevelPerName) {
    // The double blank in the first name still yields exactly two levels.
    KRSyntaxNode* blanks = collection.addSyntaxDefinition(dictionaryFromJSON(R"({
        "scopeName": "source.blanks",
        "patterns": [
            {"name": "variable.other  keyword.fake", "match": "kw"},
            {"name": "comment.one comment.two", "begin": "<", "end": ">"}
        ]})"));
    KRTextDocument document;
    document.setText(u"kw <a\nb> kw");
    KRDocumentHighlighter highlighter(document, blanks, theme, &collection);
    highlighter.highlightUpToNumberOfLines(0, 0);
    // Counts nodes from the scope at a location up to and including the root.
    auto depth = [&](uint32_t location) {
        int levels = 0;
        for (KRScopeTreeNode* node = highlighter.scopeTreeNodeAtLocation(location); node;
             node = node->parent())
            ++levels;
        return levels;
    };
    EXPECT_EQ(depth(0), 4);  // root, source.blanks, variable.other, keyword.fake
    EXPECT_EQ(depth(4), 4);  // inside the region: comment.one, comment.two
    EXPECT_EQ(depth(6), 4);  // the region's second line
    // Location 8 is the blank after ">", where only the root and "source.blanks" remain.
    EXPECT_EQ(depth(8), 2);  // after it closed
    EXPECT_EQ(depth(10), 4); // kw again, at the same depth as on the first line
    EXPECT_EQ(highlighter.scopeTreeNodeAtLocation(0)->scopeString(),
              "source.blanks variable.other keyword.fake");
    const auto line = highlighter.attributedStringForLineNumber(1, 0, false);
    ASSERT_TRUE(line);
    // "keyword.fake" is the second name, and the theme's keyword style applies to it, which makes
    // the run red.
    EXPECT_EQ(line->runs.front().attributes->foregroundColor, KRColor::colorWithHexString("#FF0000"));
}

} // namespace
} // namespace kr
