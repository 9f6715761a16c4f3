// Start-up cost of the shipped resources: loading every bundle and theme of the build's resource folder
// into a definition collection, as the editor does at launch, in time and resident memory. Loading reads
// and indexes the files only; rules are built and expressions compiled when a file first needs them, so
// the second figure adds what highlighting one small file in each of five languages costs on top.

#include "document/KRTextDocument.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "foundation/KRSettingsStore.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace {

using namespace kr;
namespace fs = std::filesystem;

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Run {
    fs::path root = fs::temp_directory_path() / ("quillomat-resources-bench-" + std::to_string(getpid()));
    KRSettingsStore settings{root / "settings.json"};
    Run() { KRPaths::setRoot(root); }
    ~Run() {
        KRPaths::setRoot({});
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void LoadEveryBundleAndTheme(benchmark::State& state) {
    Run run;
    double grown = 0;
    size_t grammars = 0, themes = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        auto collection = std::make_unique<KRSyntaxDefinitionCollection>(&run.settings);
        collection->loadSyntaxDefinitions();
        grown = std::max(grown, residentMegabytes() - before);
        grammars = collection->syntaxDefinitions().size();
        themes = collection->themeNames().size();
        state.PauseTiming();
        collection.reset();
        state.ResumeTiming();
    }
    if (grammars == 0) state.SkipWithError("no grammars in the resource folder; run scripts/setup.sh");
    state.counters["grammars"] = double(grammars);
    state.counters["themes"] = double(themes);
    state.counters["resident_MB"] = grown;
}
BENCHMARK(LoadEveryBundleAndTheme)->Unit(benchmark::kMillisecond)->Iterations(5);

void LoadThenHighlightFiveLanguages(benchmark::State& state) {
    Run run;
    const std::vector<std::pair<const char*, const char*>> files = {
        {"source.js", "function add(a, b) { return a + b; } // sum\n"},
        {"source.python", "def add(a, b):\n    return a + b  # sum\n"},
        {"source.c", "#include <stdio.h>\nint add(int a, int b) { return a + b; }\n"},
        {"text.html.markdown", "# Title\n\nSome *text* and `code`.\n"},
        {"source.json", "{\"a\": [1, 2, true, null]}\n"},
    };
    double grown = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        auto collection = std::make_unique<KRSyntaxDefinitionCollection>(&run.settings);
        collection->loadSyntaxDefinitions();
        for (const auto& [scope, text] : files) {
            KRSyntaxNode* grammar = collection->rootSyntaxNodeForScopeName(scope);
            if (!grammar) continue;
            KRTextDocument document;
            document.setText(KRUTF8ToUTF16(text));
            KRDocumentHighlighter highlighter(document, grammar, nullptr, collection.get());
            highlighter.highlightUpToNumberOfLines(0, 0);
        }
        grown = std::max(grown, residentMegabytes() - before);
        state.PauseTiming();
        collection.reset();
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = grown;
}
BENCHMARK(LoadThenHighlightFiveLanguages)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Grammars that include a rule of another grammar by "scope#rule" log a warning on every use.
    kr::KRSetLogSink([](const std::string&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
