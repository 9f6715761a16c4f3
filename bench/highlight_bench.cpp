// Highlighting figures on generated C-like text, each case run twice: with "benchc", a small C-like grammar
// of our own (bench/data/benchc.json, ten rules), and with the shipped C grammar "source.c" (the
// published one, some 250 rules, read from the build's resource folder). Cases: a whole 100,000-line
// file and a 1 MB single line, in lines and bytes per second; typing in the middle of the 100,000-line
// file; and opening a block comment there. The text holds a short block comment every few lines, so that
// comment closes again within a few lines: the case measures a short stretch parsed again, not the rest
// of the file. Each case names its grammar, and the incremental ones count the lines parsed again.

#include "document/KRTextDocument.h"
#include "foundation/KRJSON.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "foundation/KRPropertyListReader.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include "KRBenchmarkText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace kr;

using bench::cLikeText;

// The grammar a case runs with: ours, or the shipped C grammar.
enum class Grammar { benchc, shippedC };

struct Fixture {
    Fixture() {
        KRSetLogSink([](const std::string&) {});
        KRError error;
        auto grammar = KRPropertyListReader::readFile(QUILLOMAT_BENCH_DATA "/benchc.json", &error);
        benchc = collection.addSyntaxDefinition(std::move(*grammar->asMutableDictionary()));
        collection.loadBundlesFromBasePath(KRPaths::resourceFolder() / "Bundles");
        shippedC = collection.rootSyntaxNodeForScopeName("source.c");
        if (!shippedC)
            std::fprintf(stderr, "highlight_bench: no source.c in %s; its cases are skipped\n",
                         KRPaths::resourceFolder().c_str());
        auto themeValue = KRJSON::read(R"({"name": "Bench", "settings": []})", &error);
        theme = std::make_shared<KRSyntaxTheme>(*themeValue->asDictionary());
    }
    KRSyntaxNode* root(Grammar grammar) const { return grammar == Grammar::benchc ? benchc : shippedC; }

    KRSyntaxDefinitionCollection collection;
    KRSyntaxNode* benchc = nullptr;
    KRSyntaxNode* shippedC = nullptr;
    std::shared_ptr<KRSyntaxTheme> theme;
};

Fixture& fixture() {
    static Fixture* instance = new Fixture;
    return *instance;
}

// The grammar's root, or none (and the case skipped) when it is not there.
KRSyntaxNode* rootOrSkip(benchmark::State& state, Grammar grammar) {
    KRSyntaxNode* root = fixture().root(grammar);
    if (!root) state.SkipWithError("grammar not loaded");
    state.SetLabel(grammar == Grammar::benchc ? "grammar: benchc, our own, 10 rules"
                                              : "grammar: source.c, shipped");
    return root;
}

void highlightWhole(benchmark::State& state, Grammar grammar, const std::u16string& text) {
    KRSyntaxNode* root = rootOrSkip(state, grammar);
    if (!root) return;
    KRTextDocument document;
    document.setText(text);
    for (auto _ : state) {
        KRDocumentHighlighter highlighter(document, root, fixture().theme, &fixture().collection);
        benchmark::DoNotOptimize(highlighter.highlightUpToNumberOfLines(0, 0, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["lines_per_second"] = benchmark::Counter(
        double(document.lineCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HighlightWhole100000Lines(benchmark::State& state, Grammar grammar) {
    static const std::u16string text = cLikeText(100'000);
    highlightWhole(state, grammar, text);
}
BENCHMARK_CAPTURE(BM_HighlightWhole100000Lines, benchc, Grammar::benchc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HighlightWhole100000Lines, source_c, Grammar::shippedC)->Unit(benchmark::kMillisecond);

void BM_HighlightOneMegabyteLine(benchmark::State& state, Grammar grammar) {
    static const std::u16string text = [] {
        std::u16string joined;
        for (char16_t c : cLikeText(40'000))
            joined += c == u'\n' ? u' ' : c;
        joined.resize(1'000'000);
        return joined;
    }();
    highlightWhole(state, grammar, text);
}
BENCHMARK_CAPTURE(BM_HighlightOneMegabyteLine, benchc, Grammar::benchc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HighlightOneMegabyteLine, source_c, Grammar::shippedC)->Unit(benchmark::kMillisecond);

// Typing into a statement in the middle, then taking it back: each highlights again until a line ends in
// the state it had before. What is typed differs each time, so the line is a new text each time.
void BM_TypeIntoALineInTheMiddle(benchmark::State& state, Grammar grammar) {
    KRSyntaxNode* root = rootOrSkip(state, grammar);
    if (!root) return;
    KRTextDocument document;
    document.setText(cLikeText(100'000));
    KRDocumentHighlighter highlighter(document, root, fixture().theme, &fixture().collection);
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
BENCHMARK_CAPTURE(BM_TypeIntoALineInTheMiddle, benchc, Grammar::benchc)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TypeIntoALineInTheMiddle, source_c, Grammar::shippedC)->Unit(benchmark::kMicrosecond);

// Opening a block comment in the middle of the text, then taking it back. The comment closes at the next
// short comment of the text, a few lines further on, so only those lines are parsed again.
void BM_OpenBlockCommentClosedAFewLinesLater(benchmark::State& state, Grammar grammar) {
    KRSyntaxNode* root = rootOrSkip(state, grammar);
    if (!root) return;
    KRTextDocument document;
    document.setText(cLikeText(100'000));
    KRDocumentHighlighter highlighter(document, root, fixture().theme, &fixture().collection);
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
BENCHMARK_CAPTURE(BM_OpenBlockCommentClosedAFewLinesLater, benchc, Grammar::benchc)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenBlockCommentClosedAFewLinesLater, source_c, Grammar::shippedC)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
