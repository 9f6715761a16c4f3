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

TEST(HighlightingTest, DestroyingTheModelWithAReportUnderWayIsSafe) {
    auto editor = std::make_unique<HighlightedEditor>(3000);
    editor->scheduler.advance(0ms); // the run starts on its thread
    std::this_thread::sleep_for(5ms);
    editor.reset(); // the model cancels and waits; a report posted before stays unread
}

} // namespace
} // namespace kr
