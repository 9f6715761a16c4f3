#include "document/KRTextDocument.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRScopeTreeNode.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include "KRSyntaxTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kr {
namespace {

using test::dictionaryFromJSON;

constexpr uint32_t kDone = KRDocumentHighlighter::kNoInvalidLine;

constexpr std::string_view kTheme = R"({"name": "Test", "settings": [
    {"settings": {"background": "#000000", "foreground": "#FFFFFF"}}]})";

// Block quotes, list items and paragraphs as the published Markdown grammar writes them: regions that go
// on while each next line starts as their "while" says.
constexpr std::string_view kMarkdown = R"json({
    "scopeName": "text.md",
    "patterns": [
        {"begin": "(^|\\G)\\s*(>) ?", "while": "(^|\\G)\\s*(>) ?", "name": "quote",
         "beginCaptures": {"2": {"name": "punct"}}, "whileCaptures": {"2": {"name": "punct"}},
         "patterns": [{"include": "$self"}]},
        {"begin": "(^|\\G)([ ]*)([*+-])\\s", "while": "(^|\\G)(\\2  |\\s*$)", "name": "list",
         "beginCaptures": {"3": {"name": "bullet"}}, "patterns": [{"include": "$self"}]},
        {"begin": "(^|\\G)(?=\\S)", "while": "(^|\\G)(?!\\s*$|\\s*>|\\s*[*+-]\\s)", "name": "para",
         "patterns": [{"match": "\\*\\w+\\*", "name": "em"}]}
    ]
})json";

class KRDocumentHighlighterGrammarTest : public ::testing::Test {
protected:
    KRSyntaxDefinitionCollection collection;
    std::shared_ptr<KRSyntaxTheme> theme = std::make_shared<KRSyntaxTheme>(dictionaryFromJSON(kTheme));

    // Per line, "start-end path" runs of the content joined by "|".
    static std::vector<std::string> scopes(KRDocumentHighlighter& highlighter, KRTextDocument& document) {
        std::vector<std::string> lines;
        for (uint32_t n = 1; n <= document.lineCount(); ++n) {
            auto line = highlighter.highlightedLineIfAvailableWithNumber(n);
            if (!line) {
                lines.push_back("<none>");
                continue;
            }
            const uint32_t content = document.documentLineAtIndex(n - 1)->length();
            std::string out;
            uint32_t start = 0;
            for (const auto& segment : line->lineSegments()) {
                const uint32_t end = std::min(start + segment.length, content);
                if (start < end)
                    out += (out.empty() ? "" : "|") + std::to_string(start) + "-" + std::to_string(end) +
                           " " + segment.scopeTreeNode->scopeString();
                start += segment.length;
            }
            lines.push_back(out);
        }
        return lines;
    }

    std::vector<std::string> freshScopes(KRSyntaxNode* grammar, std::u16string_view text) {
        KRTextDocument document;
        document.setText(text);
        KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
        highlighter.highlightUpToNumberOfLines(0, 0);
        return scopes(highlighter, document);
    }
};

TEST_F(KRDocumentHighlighterGrammarTest, TypingIntoAListOrQuoteReparsesOnlyLinesWhoseStateChanged) {
    KRSyntaxNode* grammar = collection.addSyntaxDefinition(dictionaryFromJSON(kMarkdown));
    std::string block = "para *one*\npara two\n\n- item one\n  item cont\n- item two\n\n> quote one\n"
                        "> quote two\nend\n\n";
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += block;
    KRTextDocument document;
    document.setText(KRUTF8ToUTF16(text));
    KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
    highlighter.highlightUpToNumberOfLines(0, 0);
    const auto lines = scopes(highlighter, document);
    ASSERT_EQ(lines[4], "0-2 text.md list|2-11 text.md list para");
    ASSERT_EQ(lines[8], "0-1 text.md quote punct|1-2 text.md quote|2-11 text.md quote para");
    const auto start = [&](uint32_t lineNumber) {
        return document.documentLineAtIndex(lineNumber - 1)->location();
    };

    // A continued list item and a quoted line: the region goes on as before, only the line is parsed.
    document.insertString(u"x", start(16) + 6);
    EXPECT_EQ(highlighter.highlightUpToNumberOfLines(0, 0), 1u);
    document.insertString(u"y", start(20) + 4);
    EXPECT_EQ(highlighter.highlightUpToNumberOfLines(0, 0), 1u);
    EXPECT_EQ(scopes(highlighter, document), freshScopes(grammar, document.text()));

    // Quoting the line after a quote: it and the empty line after it end in another state; the next
    // block starts afresh after the empty line, as before.
    document.insertString(u"> ", start(21));
    EXPECT_EQ(highlighter.highlightUpToNumberOfLines(0, 0), 2u);
    EXPECT_EQ(scopes(highlighter, document)[20],
              "0-1 text.md quote punct|1-2 text.md quote|2-5 text.md quote para");
    EXPECT_EQ(scopes(highlighter, document), freshScopes(grammar, document.text()));

    // Unmaking a list item: the line becomes a paragraph, and the empty line after it no longer continues a
    // list, up to the quote after it, which starts as before.
    document.deleteCharactersInRange({start(28), 2});
    EXPECT_EQ(highlighter.highlightUpToNumberOfLines(0, 0), 3u);
    EXPECT_EQ(highlighter.firstInvalidLine(), kDone);
    EXPECT_EQ(scopes(highlighter, document), freshScopes(grammar, document.text()));
    EXPECT_EQ(highlighter.checkInvariants(), "");
}

// Two documents of different grammars that embed the same grammar, whose "$base" must stand for each
// document's own grammar, highlighted on two threads at once.
TEST_F(KRDocumentHighlighterGrammarTest, BaseStandsForEachHighlightersOwnGrammarOnSeveralThreads) {
    collection.addSyntaxDefinition(dictionaryFromJSON(R"~({"scopeName": "source.embedded", "patterns": [
        {"begin": "\\(", "end": "\\)", "name": "paren", "patterns": [{"include": "$base"}]}]})~"));
    KRSyntaxNode* hostA = collection.addSyntaxDefinition(dictionaryFromJSON(R"({"scopeName": "source.a",
        "patterns": [{"match": "\\bw\\d*\\b", "name": "word.a"}, {"include": "source.embedded"}]})"));
    KRSyntaxNode* hostB = collection.addSyntaxDefinition(dictionaryFromJSON(R"({"scopeName": "source.b",
        "patterns": [{"match": "\\bw\\d*\\b", "name": "word.b"}, {"include": "source.embedded"}]})"));
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "w (w" + std::to_string(i) + " (w))\n";
    const auto run = [&](KRSyntaxNode* grammar, std::vector<std::string>& result) {
        KRTextDocument document;
        document.setText(KRUTF8ToUTF16(text));
        KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
        highlighter.highlightUpToNumberOfLines(0, 0);
        result = scopes(highlighter, document);
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> a, b;
        std::thread first(run, hostA, std::ref(a));
        std::thread second(run, hostB, std::ref(b));
        first.join();
        second.join();
        ASSERT_EQ(a.size(), 3000u);
        ASSERT_EQ(b.size(), 3000u);
        for (size_t n = 0; n < a.size(); ++n) {
            ASSERT_EQ(a[n].find("word.b"), std::string::npos) << n << ": " << a[n];
            ASSERT_EQ(b[n].find("word.a"), std::string::npos) << n << ": " << b[n];
        }
        EXPECT_EQ(a[5].substr(0, 18), "0-1 source.a word.");
        EXPECT_NE(a[5].find("source.a paren paren word.a"), std::string::npos) << a[5];
        EXPECT_NE(b[5].find("source.b paren paren word.b"), std::string::npos) << b[5];
    }
}

} // namespace
} // namespace kr
