#include "KREditingTestSupport.h"

#include "document/KRTextDocument.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kr {
namespace {

using namespace std::chrono_literals;
using test::u16;

constexpr std::string_view kGrammar = R"json({
    "scopeName": "source.t",
    "patterns": [
        {"name": "comment.block.t", "begin": "/\\*", "end": "\\*/"},
        {"name": "keyword.t", "match": "\\b(if|else|return)\\b"}
    ]
})json";

struct Reports : KRCodeEditorContentModelObserver {
    std::vector<KRCodeEditorChange> changes;
    int highlightReports = 0;
    void contentDidChange(const KRCodeEditorChange& change) override { changes.push_back(change); }
    void linesDidHighlight(std::span<const KRLineSpan>) override { ++highlightReports; }
};

struct HighlightedEditor {
    KRSyntaxDefinitionCollection collection;
    KRSyntaxNode* grammar;
    KRFixedPitchLineLayoutService layout;
    KRManualDelayedCallScheduler scheduler;
    KRMemoryClipboard clipboard;
    std::unique_ptr<KRCodeEditorContentModel> model;
    Reports reports;

    explicit HighlightedEditor(uint32_t lines) {
        KRError error;
        auto value = KRJSON::read(kGrammar, &error);
        grammar = collection.addSyntaxDefinition(std::move(*value->asMutableDictionary()));
        model = std::make_unique<KRCodeEditorContentModel>(
            KRCodeEditorServices{layout, scheduler, clipboard, nullptr, &collection}, test::plainTheme());
        std::string text;
        for (uint32_t n = 1; n <= lines; ++n)
            text += "if x" + std::to_string(n) + " return y\n";
        model->loadString(u16(text), grammar);
        model->setObserver(&reports);
    }
    ~HighlightedEditor() { model->setObserver(nullptr); }

    // Turns the loop until the background run has highlighted everything and its reports have arrived, or
    // a generous while has passed; then no run is left and no report is on its way.
    bool waitUntilHighlighted(int reportsAtLeast) {
        for (int i = 0; i < 6000; ++i) {
            scheduler.advance(200ms);
            if (model->highlighter()->firstInvalidLine() == KRDocumentHighlighter::kNoInvalidLine &&
                reports.highlightReports >= reportsAtLeast)
                break;
            std::this_thread::sleep_for(10ms);
        }
        model->cancelBackgroundHighlighting();
        scheduler.endEvent();
        return model->highlighter()->firstInvalidLine() == KRDocumentHighlighter::kNoInvalidLine &&
               reports.highlightReports >= reportsAtLeast;
    }
};

TEST(HighlightingTest, LoadingHighlightsInTheBackgroundAndReportsOnTheMainLoop) {
    HighlightedEditor editor(500);
    ASSERT_TRUE(editor.waitUntilHighlighted(1));
    EXPECT_NE(editor.model->highlighter()->highlightedLineIfAvailableWithNumber(500), nullptr);
}

TEST(HighlightingTest, TypingRunsTheSliceNowAndTheRestAfterThePause) {
    HighlightedEditor editor(500);
    ASSERT_TRUE(editor.waitUntilHighlighted(1));
    const int before = editor.reports.highlightReports;

    // Opening a comment on line 2 changes the colours of everything below it.
    editor.model->setSelectedRange({15, 0});
    editor.model->insertText(u"/*");
    editor.scheduler.endEvent();
    ASSERT_EQ(editor.reports.changes.size(), 1u);
    const KRCodeEditorChange& change = editor.reports.changes[0];
    // The synchronous slice: more than the edited line, at most 100 lines (fewer when its 0.03 s run out).
    EXPECT_GT(change.highlightedLineCount, 1u);
    EXPECT_LE(change.highlightedLineCount, 100u);
    EXPECT_EQ(change.redraw, KRRedrawRequest::fromLine(KRLineIndex(1)));
    EXPECT_TRUE(editor.model->backgroundHighlightingInProgress()); // waiting for the pause
    EXPECT_EQ(editor.reports.highlightReports, before);

    EXPECT_TRUE(editor.waitUntilHighlighted(before + 1));
}

TEST(HighlightingTest, AnEditInsideOneLineRedrawsThatLine) {
    HighlightedEditor editor(50);
    editor.model->highlighter()->highlightUpToNumberOfLines(0, 0);
    editor.model->setSelectedRange({4, 0});
    editor.model->insertText(u"z");
    ASSERT_EQ(editor.reports.changes.size(), 1u);
    EXPECT_EQ(editor.reports.changes[0].highlightedLineCount, 1u);
    EXPECT_EQ(editor.reports.changes[0].redraw, KRRedrawRequest::lines(KRLineIndex(0), KRLineIndex(0)));
}

// Soon after a large file opens only its top is highlighted. A key typed there brings up to date what the
// edit changed, and no more: the lines the background has not reached yet stay its work.
struct PartlyHighlightedEditCase {
    const char* name;
    uint32_t line;    // 1-based line of the edit
    uint32_t column;  // where in it
    const char* text; // what is typed
    uint32_t expectedCount;
    KRRedrawRequest expectedRedraw;
    uint32_t expectedFirstInvalidLine;
};

TEST(HighlightingTest, AnEditInAPartlyHighlightedTextHighlightsOnlyWhatItChanged) {
    // Lines 1 ... 20 of 500 are highlighted; line 21 is the first the background has not reached.
    const PartlyHighlightedEditCase cases[] = {
        {"a letter inside a highlighted line", 5, 2, "z", 1,
         KRRedrawRequest::lines(KRLineIndex(4), KRLineIndex(4)), 21},
        {"a new line inside the highlighted part", 5, 2, "\n", 3, KRRedrawRequest::fromLine(KRLineIndex(4)),
         22},
        // The comment's colour spreads down without a gap, into the part not yet highlighted, up to the
        // slice's 100 lines.
        {"an opened comment", 5, 0, "/*", 100, KRRedrawRequest::fromLine(KRLineIndex(4)), 105},
        // Line 300 cannot be parsed before lines 21 ... 299: nothing is highlighted now.
        {"a letter past the highlighted part", 300, 2, "z", 0,
         KRRedrawRequest::lines(KRLineIndex(299), KRLineIndex(299)), 21},
    };
    for (const PartlyHighlightedEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        HighlightedEditor editor(500);
        editor.model->setHighlightSliceTimeLimit(0); // a loaded machine must not cut the slice short
        KRDocumentHighlighter& highlighter = *editor.model->highlighter();
        ASSERT_NE(highlighter.highlightLineWithNumber(20), nullptr);
        ASSERT_EQ(highlighter.firstInvalidLine(), 21u);
        const uint32_t start = editor.model->document().documentLineAtIndex(c.line - 1)->location();
        editor.model->setSelectedRange({start + c.column, 0});
        editor.model->insertText(u16(c.text));
        ASSERT_EQ(editor.reports.changes.size(), 1u);
        EXPECT_EQ(editor.reports.changes[0].highlightedLineCount, c.expectedCount);
        EXPECT_EQ(editor.reports.changes[0].redraw, c.expectedRedraw);
        EXPECT_EQ(highlighter.firstInvalidLine(), c.expectedFirstInvalidLine);
        highlighter.highlightUpToNumberOfLines(0, 0);
        EXPECT_EQ(highlighter.checkInvariants(), "");
    }
}

TEST(HighlightingTest, DestroyingTheModelWithAReportUnderWayIsSafe) {
    auto editor = std::make_unique<HighlightedEditor>(3000);
    editor->scheduler.advance(0ms); // the run starts on its thread
    std::this_thread::sleep_for(5ms);
    editor.reset(); // the model cancels and waits; a report posted before stays unread
}

} // namespace
} // namespace kr
