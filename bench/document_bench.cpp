// Document model figures for a text of 1,000,000 lines (about 60 MB of UTF-16). The plain scan of the
// text for line breaks is reported beside the rebuild as the limit to compare it with.

#include "document/KRHeightTree.h"
#include "document/KRLineBreak.h"
#include "document/KRTextDocument.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kLines = 1'000'000;

// Lines of 1 to 59 characters of program-like text, LF-terminated; deterministic.
const std::u16string& bigText() {
    static const std::u16string text = [] {
        std::mt19937 random(42);
        const std::u16string alphabet = u"abcdefghijklmnopqrstuvwxyz    (){};=+-*/0123456789\"'";
        std::u16string result;
        result.reserve(kLines * 31);
        for (uint32_t line = 0; line < kLines; ++line) {
            uint32_t length = 1 + random() % 59;
            for (uint32_t i = 0; i < length; ++i)
                result += alphabet[random() % alphabet.size()];
            result += u'\n';
        }
        return result;
    }();
    return text;
}

kr::KRTextDocument& bigDocument() {
    static kr::KRTextDocument* document = [] {
        auto* d = new kr::KRTextDocument;
        d->setText(bigText());
        return d;
    }();
    return *document;
}

std::vector<uint32_t> randomValues(uint32_t below, size_t count) {
    std::mt19937 random(7);
    std::vector<uint32_t> values(count);
    for (auto& value : values)
        value = random() % below;
    return values;
}

void BM_PlainScanForLineBreaks(benchmark::State& state) {
    const std::u16string_view text = bigText();
    for (auto _ : state) {
        uint32_t lines = 0;
        for (uint32_t start = 0; start < text.size(); ++lines)
            start = kr::KRNextLineBreak(text, start).end;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_PlainScanForLineBreaks)->Unit(benchmark::kMillisecond);

// The line manager's rebuild: the scan, a line object per line and the balanced tree.
void BM_Rebuild(benchmark::State& state) {
    auto& document = bigDocument();
    for (auto _ : state) {
        std::lock_guard lock(document.lock());
        document.lineManager().rebuild();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigText().size() * 2));
    state.counters["lines"] = document.lineCount();
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

// The whole replacement as opening a file does it: copy the text in, then rebuild.
void BM_SetText(benchmark::State& state) {
    kr::KRTextDocument document;
    for (auto _ : state)
        document.setText(bigText());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigText().size() * 2));
}
BENCHMARK(BM_SetText)->Unit(benchmark::kMillisecond);

// One edit is one insert or one delete; each iteration inserts and deletes again, two edits.
void editPairs(benchmark::State& state, std::u16string_view inserted, bool followHeights) {
    auto& document = bigDocument();
    std::unique_ptr<kr::KRHeightTree> heights;
    if (followHeights) heights = std::make_unique<kr::KRHeightTree>(&document, 17);
    const uint32_t middle = document.textLength() / 2 + 3;
    const uint32_t length = static_cast<uint32_t>(inserted.size());
    for (auto _ : state) {
        document.insertString(inserted, middle);
        document.deleteCharactersInRange({middle, length});
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
void BM_EditCharacterInTheMiddle(benchmark::State& state) {
    editPairs(state, u"x", false);
}
void BM_EditLineBreakInTheMiddle(benchmark::State& state) {
    editPairs(state, u"\n", false);
}
void BM_EditLineBreakFollowedByHeightTree(benchmark::State& state) {
    editPairs(state, u"\n", true);
}
BENCHMARK(BM_EditCharacterInTheMiddle);
BENCHMARK(BM_EditLineBreakInTheMiddle);
BENCHMARK(BM_EditLineBreakFollowedByHeightTree);

// What a whole-text reader pays after an edit in the middle: the gap moves to the end once.
void BM_EditThenWholeText(benchmark::State& state) {
    auto& document = bigDocument();
    const uint32_t middle = document.textLength() / 2;
    for (auto _ : state) {
        document.insertString(u"x", middle);
        benchmark::DoNotOptimize(document.text().data());
        document.deleteCharactersInRange({middle, 1});
        benchmark::DoNotOptimize(document.text().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_EditThenWholeText)->Unit(benchmark::kMillisecond);

void BM_LineByIndex(benchmark::State& state) {
    auto& document = bigDocument();
    const auto indexes = randomValues(document.lineCount(), 4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(document.documentLineAtIndex(indexes[i++ & 4095]));
}
BENCHMARK(BM_LineByIndex);

void BM_LineByOffset(benchmark::State& state) {
    auto& document = bigDocument();
    const auto offsets = randomValues(document.textLength(), 4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(document.documentLineFromLocation(offsets[i++ & 4095]));
}
BENCHMARK(BM_LineByOffset);

void BM_LineNumberOfLine(benchmark::State& state) {
    auto& document = bigDocument();
    std::vector<kr::KRDocumentLineRef> lines;
    for (uint32_t index : randomValues(document.lineCount(), 4096))
        lines.push_back(document.documentLineAtIndex(index));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lines[i++ & 4095]->lineNumber());
}
BENCHMARK(BM_LineNumberOfLine);

// A height tree of 1,000,000 lines in which every 100th line has been measured taller (many runs).
kr::KRHeightTree& bigHeightTree() {
    static kr::KRHeightTree* tree = [] {
        auto* t = new kr::KRHeightTree(nullptr, 17);
        t->insertHeight(17, {0, kLines});
        for (uint32_t line = 0; line < kLines; line += 100)
            t->setHeight(34, line);
        return t;
    }();
    return *tree;
}

void BM_HeightTreeYOffset(benchmark::State& state) {
    auto& tree = bigHeightTree();
    const auto indexes = randomValues(kLines, 4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.yOffsetOfLineAtIndex(indexes[i++ & 4095]));
}
BENCHMARK(BM_HeightTreeYOffset);

void BM_HeightTreeLineAtY(benchmark::State& state) {
    auto& tree = bigHeightTree();
    const auto positions = randomValues(static_cast<uint32_t>(tree.totalHeight()), 4096);
    size_t i = 0;
    for (auto _ : state) {
        float y = static_cast<float>(positions[i++ & 4095]);
        benchmark::DoNotOptimize(tree.lineIndexAtYOffset(y));
    }
}
BENCHMARK(BM_HeightTreeLineAtY);

} // namespace

BENCHMARK_MAIN();
