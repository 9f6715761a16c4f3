/*
 * Tests the background highlighter. A KRDocumentHighlighter works over a KRTextDocument, using a
 * tiny grammar and an empty theme. A KRBackgroundHighlighter drives it: after a delay it
 * highlights the invalid lines batch by batch and calls back with one KRHighlightReport per batch.
 * Reports stores these under a mutex and wakes waiters, so a test blocks until enough reports, or
 * one naming a line, have arrived. The test then calls cancelAndWait before reading the
 * highlighter. The tests cover batch bounds, exact reported lines, batches cut by time, and
 * cancelling before or during a run, also by destruction.
 */
#include "document/KRTextDocument.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRBackgroundHighlighter.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include "KRSyntaxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kr {
namespace {

using namespace std::chrono_literals;
using test::dictionaryFromJSON;

// The value of firstInvalidLine once no line is left to highlight.
constexpr uint32_t kDone = KRDocumentHighlighter::kNoInvalidLine;

constexpr std::string_view kGrammar = R"json({
    "scopeName": "source.t",
    "patterns": [
        {"name": "comment.block.t", "begin": "/\\*", "end": "\\*/"},
        {"name": "keyword.t", "match": "\\b(if|else|return)\\b"}
    ]
})json";

// Keeps the reports of a background run and lets a test wait for them.
class Reports {
public:
    // The report is appended under the lock, and waiters are woken after the lock is released.
    void report(const KRHighlightReport& report) {
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(report);
        }
        changed_.notify_all();
    }
    // Waits at most a generous while, so that a fault fails the test instead of hanging it.
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        // wait_for with a predicate returns false on timeout, and the test asserts on that result.
        return changed_.wait_for(lock, 60s, [&] { return int(reports_.size()) >= count; });
    }
    // Waits for a report that names line.
    bool waitForLine(KRLineIndex line) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] {
            return std::any_of(reports_.begin(), reports_.end(),
                               [&](const KRHighlightReport& report) { return report.contains(line); });
        });
    }
    int count() const {
        std::lock_guard lock(mutex_);
        return int(reports_.size());
    }
    std::vector<KRHighlightReport> reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<KRHighlightReport> reports_;
};

class KRBackgroundHighlighterTest : public ::testing::Test {
protected:
    KRSyntaxDefinitionCollection collection;
    KRSyntaxNode* grammar = collection.addSyntaxDefinition(dictionaryFromJSON(kGrammar));
    std::shared_ptr<KRSyntaxTheme> theme =
        std::make_shared<KRSyntaxTheme>(dictionaryFromJSON(R"({"name": "T", "settings": []})"));
    KRTextDocument document;
    Reports reports;

    // Builds count lines of the form "if xN return y", each ending in a newline, with N running
    // from 1.
    void setLines(uint32_t count) {
        std::string text;
        for (uint32_t n = 1; n <= count; ++n)
            text += "if x" + std::to_string(n) + " return y\n";
        document.setText(KRUTF8ToUTF16(text));
    }
};

TEST_F(KRBackgroundHighlighterTest, AChangeHighlightsTheRestOfTheDocumentAfterTheDelay) {
    setLines(1000);
    KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
    // Batches limited by their number of lines only, so that a slow machine does not cut them.
    KRBackgroundHighlighter background(
        highlighter, 10ms, [this](const KRHighlightReport& report) { reports.report(report); }, 0us);
    EXPECT_EQ(highlighter.highlightUpToNumberOfLines(100, 0), 100u);

    background.documentDidChange();
    // One report per batch of a hundred lines, each naming its lines (0-based): 100-199, ..., 900-999.
    ASSERT_TRUE(reports.waitFor(9));
    background.cancelAndWait();
    EXPECT_EQ(highlighter.firstInvalidLine(), kDone);
    // Numbers passed here start at 1, so 1000 is the last line.
    EXPECT_NE(highlighter.highlightedLineIfAvailableWithNumber(1000), nullptr);
    EXPECT_FALSE(background.isBusy());
    const std::vector<KRHighlightReport> all = reports.reports();
    ASSERT_EQ(all.size(), 9u);
    for (uint32_t batch = 0; batch < 9; ++batch) {
        // Batch b covers 100 lines starting at 100 + 100 * b; for example, batch 8 starts at 900.
        const std::vector<KRLineSpan> expected = {{KRLineIndex(100 + 100 * batch), 100}};
        EXPECT_EQ(all[batch].lines(), expected) << "batch " << batch;
    }
}

// Two edits far apart: the run parses again the two lines only, and its report names exactly those.
TEST_F(KRBackgroundHighlighterTest, AReportNamesExactlyTheLinesHighlightedAgain) {
    setLines(1000);
    KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
    // With all 1000 lines highlighted, the edits below are the only invalid lines.
    EXPECT_EQ(highlighter.highlightUpToNumberOfLines(0, 0), 1000u);
    KRBackgroundHighlighter background(highlighter, 1ms,
                                       [this](const KRHighlightReport& report) { reports.report(report); });
    document.insertString(u"z", document.documentLineAtIndex(4)->location());
    document.insertString(u"z", document.documentLineAtIndex(700)->location());
    document.insertString(u"z", document.documentLineAtIndex(701)->location());
    background.documentDidChange();
    ASSERT_TRUE(reports.waitFor(1));
    background.cancelAndWait();
    ASSERT_EQ(reports.count(), 1);
    const KRHighlightReport report = reports.reports()[0];
    const std::vector<KRLineSpan> expected = {{KRLineIndex(4), 1}, {KRLineIndex(700), 2}};
    EXPECT_EQ(report.lines(), expected);
    EXPECT_EQ(report.lineCount(), 3u);
    EXPECT_TRUE(report.contains(KRLineIndex(701)));
    EXPECT_FALSE(report.contains(KRLineIndex(5)));
}

// A batch cut short by its time goes on with the next one: with a limit no line meets, one line a batch.
TEST_F(KRBackgroundHighlighterTest, BatchesCutByTheirTimeLimitGoOnToTheEnd) {
    setLines(40);
    KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
    // A 1 microsecond limit that no line meets cuts every batch to one line. Forty lines thus give
    // forty reports, with batch i holding line i.
    KRBackgroundHighlighter background(
        highlighter, 0ms, [this](const KRHighlightReport& report) { reports.report(report); }, 1us);
    background.documentDidChange();
    ASSERT_TRUE(reports.waitForLine(KRLineIndex(39)));
    background.cancelAndWait();
    EXPECT_EQ(highlighter.firstInvalidLine(), kDone);
    const std::vector<KRHighlightReport> all = reports.reports();
    ASSERT_EQ(all.size(), 40u);
    for (uint32_t batch = 0; batch < 40; ++batch) {
        const std::vector<KRLineSpan> expected = {{KRLineIndex(batch), 1}};
        EXPECT_EQ(all[batch].lines(), expected) << "batch " << batch;
    }
}

TEST_F(KRBackgroundHighlighterTest, AFewRemainingLinesAreReportedOnce) {
    setLines(30);
    KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
    // Thirty lines fit in a single batch, so the run reports once.
    KRBackgroundHighlighter background(
        highlighter, 1ms, [this](const KRHighlightReport& report) { reports.report(report); }, 0us);
    background.documentDidChange();
    ASSERT_TRUE(reports.waitFor(1));
    background.cancelAndWait();
    EXPECT_EQ(highlighter.firstInvalidLine(), kDone);
    EXPECT_EQ(reports.count(), 1);
}

TEST_F(KRBackgroundHighlighterTest, CancellingBeforeTheDelayDropsThePendingRun) {
    setLines(50);
    KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
    // The 30 ms delay has not passed when cancelAndWait is called. The 120 ms sleep that follows
    // would let a run that survived start and report.
    KRBackgroundHighlighter background(highlighter, 30ms,
                                       [this](const KRHighlightReport& report) { reports.report(report); });
    background.documentDidChange();
    EXPECT_TRUE(background.isBusy());
    background.cancelAndWait();
    EXPECT_FALSE(background.isBusy());
    std::this_thread::sleep_for(120ms);
    // firstInvalidLine still 1 shows that nothing was highlighted.
    EXPECT_EQ(highlighter.firstInvalidLine(), 1u);
    EXPECT_EQ(reports.count(), 0);
}

TEST_F(KRBackgroundHighlighterTest, CancellingARunningRunStopsItSoTheDocumentCanBeEdited) {
    // Twenty thousand lines and no delay give a run long enough to still be going after its first
    // report.
    setLines(20000);
    KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
    KRBackgroundHighlighter background(highlighter, 0ms,
                                       [this](const KRHighlightReport& report) { reports.report(report); });
    background.documentDidChange();
    ASSERT_TRUE(reports.waitFor(1));
    background.cancelAndWait();
    const uint32_t stoppedAt = highlighter.firstInvalidLine();
    EXPECT_LT(stoppedAt, 20000u) << "the run went on after it was cancelled";
    EXPECT_FALSE(background.isBusy());
    // No report of the stopped run comes later.
    const int reported = reports.count();

    // With the run stopped, the owner edits and highlights on its own thread, then the next run finishes.
    document.insertString(u"/*", 0);
    EXPECT_EQ(highlighter.firstInvalidLine(), 1u);
    EXPECT_EQ(highlighter.highlightUpToNumberOfLines(100, 0), 100u);
    background.documentDidChange();
    // The run reports batch after batch; the last line comes in the last one.
    ASSERT_TRUE(reports.waitForLine(KRLineIndex(19999)));
    // The new run must report at least twice more before its last line arrives.
    EXPECT_GE(reports.count(), reported + 2);
    background.cancelAndWait();
    EXPECT_EQ(highlighter.firstInvalidLine(), kDone);
    auto last = highlighter.highlightedLineIfAvailableWithNumber(20000);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->scopeTreeNodeAtLocation(0)->scopeString(), "source.t comment.block.t");
}

TEST_F(KRBackgroundHighlighterTest, DestroyingItStopsARunningRun) {
    setLines(20000);
    KRDocumentHighlighter highlighter(document, grammar, theme, &collection);
    {
        // Leaving the block destroys the highlighter mid-run. The run has to stop as cancelAndWait
        // would, before the edit below touches the document.
        KRBackgroundHighlighter background(
            highlighter, 0ms, [this](const KRHighlightReport& report) { reports.report(report); });
        background.documentDidChange();
        ASSERT_TRUE(reports.waitFor(1));
    }
    EXPECT_LT(highlighter.firstInvalidLine(), 20000u);
    document.insertString(u"x", 0);
    EXPECT_EQ(highlighter.firstInvalidLine(), 1u);
}

} // namespace
} // namespace kr
