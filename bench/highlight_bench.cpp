// Highlighting figures with a C-like grammar of our own, bench/data/benchc.json: a whole 100,000-line file
// and a 1 MB single line, in lines and bytes per second; and the incremental cases, typing in the middle of
// the 100,000-line file and opening a block comment there, with the number of lines parsed again.

#include "document/KRTextDocument.h"
#include "foundation/KRJSON.h"
#include "foundation/KRPropertyListReader.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include "KRBenchmarkText.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace kr;

using bench::cLikeText;

struct Fixture {
    Fixture() {
        KRError error;
        auto grammar = KRPropertyListReader::readFile(QUILLOMAT_BENCH_DATA "/benchc.json", &error);
        root = collection.addSyntaxDefinition(std::move(*grammar->asMutableDictionary()));
        auto themeValue = KRJSON::read(R"({"name": "Bench", "settings": []})", &error);
        theme = std::make_shared<KRSyntaxTheme>(*themeValue->asDictionary());
    }
    KRSyntaxDefinitionCollection collection;
    KRSyntaxNode* root;
    std::shared_ptr<KRSyntaxTheme> theme;
};

Fixture& fixture() {
    static Fixture* instance = new Fixture;
    return *instance;
}

void highlightWhole(benchmark::State& state, const std::u16string& text) {
    KRTextDocument document;
    document.setText(text);
    for (auto _ : state) {
        KRDocumentHighlighter highlighter(document, fixture().root, fixture().theme, &fixture().collection);
        benchmark::DoNotOptimize(highlighter.highlightUpToNumberOfLines(0, 0, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["lines_per_second"] = benchmark::Counter(
        double(document.lineCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HighlightWhole100000Lines(benchmark::State& state) {
    static const std::u16string text = cLikeText(100'000);
    highlightWhole(state, text);
}
BENCHMARK(BM_HighlightWhole100000Lines)->Unit(benchmark::kMillisecond);

void BM_HighlightOneMegabyteLine(benchmark::State& state) {
    static const std::u16string text = [] {
        std::u16string joined;
        for (char16_t c : cLikeText(40'000))
            joined += c == u'\n' ? u' ' : c;
        joined.resize(1'000'000);
        return joined;
    }();
    highlightWhole(state, text);
}
BENCHMARK(BM_HighlightOneMegabyteLine)->Unit(benchmark::kMillisecond);

// Typing into a statement in the middle, then taking it back: each highlights again until a line ends in
// the state it had before. What is typed differs each time, so the line is a new text each time.
void BM_TypeIntoALineInTheMiddle(benchmark::State& state) {
    KRTextDocument document;
    document.setText(cLikeText(100'000));
    KRDocumentHighlighter highlighter(document, fixture().root, fixture().theme, &fixture().collection);
    highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
    const uint32_t location = document.locationOfDocumentLine(document.documentLineAtIndex(50'002).get()) + 6;
    uint64_t reparsed = 0;
    uint64_t typed = 0;
    for (auto _ : state) {
        std::u16string word = u"x";
        word += KRUTF8ToUTF16(std::to_string(typed++));
        document.insertString(word, location);
        reparsed += highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
        document.deleteCharactersInRange({location, uint32_t(word.size())});
        reparsed += highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
    }
    state.counters["lines_parsed_per_edit"] = double(reparsed) / double(state.iterations() * 2);
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_TypeIntoALineInTheMiddle)->Unit(benchmark::kMicrosecond);

// Opening a block comment in the middle: everything after it must be parsed again.
void BM_OpenBlockCommentInTheMiddle(benchmark::State& state) {
    KRTextDocument document;
    document.setText(cLikeText(100'000));
    KRDocumentHighlighter highlighter(document, fixture().root, fixture().theme, &fixture().collection);
    highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
    const uint32_t location = document.locationOfDocumentLine(document.documentLineAtIndex(50'002).get());
    uint64_t reparsed = 0;
    for (auto _ : state) {
        document.insertString(u"/*", location);
        reparsed += highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
        document.deleteCharactersInRange({location, 2});
        reparsed += highlighter.highlightUpToNumberOfLines(0, 0, nullptr);
    }
    state.counters["lines_parsed_per_edit"] = double(reparsed) / double(state.iterations() * 2);
}
BENCHMARK(BM_OpenBlockCommentInTheMiddle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
