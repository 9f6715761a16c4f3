// The best style of a 200-style theme for a scope path of ten names, as the highlighter asks for it on every
// run of a line. Cold: the first question for a path in a fresh theme, which compiles and scores every
// style's selector. Cold with compiled selectors: a path the theme has not seen, its selectors already
// compiled. Warm: the cached answer, a walk down the cache. The three are reported side by side.

#include "foundation/KRValue.h"
#include "syntax/KRSyntaxTheme.h"

#include "KRBenchmarkScopes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using kr::KRValue;

using kr::bench::scopePath;
using kr::bench::themeSelectors;

// Entries are assigned one by one: GCC 12 warns falsely about initializer lists of KRValue.
const KRValue::Dictionary& themeDictionary() {
    static const KRValue::Dictionary dictionary = [] {
        KRValue::Array settings;
        KRValue::Dictionary globalColors;
        globalColors["background"] = KRValue("#1B1D23");
        globalColors["foreground"] = KRValue("#C8CCD4");
        KRValue::Dictionary global;
        global["settings"] = KRValue(std::move(globalColors));
        settings.emplace_back(std::move(global));
        int index = 0;
        for (const std::string& selector : themeSelectors()) {
            KRValue::Dictionary styleSettings;
            styleSettings["foreground"] =
                KRValue(std::string("#").append(std::to_string(100000 + index * 3137 % 899999)));
            if (index % 7 == 0) styleSettings["fontStyle"] = KRValue("italic");
            if (index % 11 == 0) styleSettings["background"] = KRValue("#202020");
            KRValue::Dictionary style;
            style["name"] = KRValue("Style " + std::to_string(index++));
            style["scope"] = KRValue(selector);
            style["settings"] = KRValue(std::move(styleSettings));
            settings.emplace_back(std::move(style));
        }
        KRValue::Dictionary theme;
        theme["name"] = KRValue("Benchmark");
        theme["settings"] = KRValue(std::move(settings));
        return theme;
    }();
    return dictionary;
}

void report(benchmark::State& state, const kr::KRSyntaxTheme& theme, const kr::KRSyntaxStyle* best) {
    state.SetLabel(best ? best->name() + " '" + best->scopeSelector().scopeSelectorString() + "'"
                        : "no style");
    state.counters["styles"] = static_cast<double>(theme.styles().size());
}

void BM_BestStyleCold(benchmark::State& state) {
    std::unique_ptr<kr::KRSyntaxTheme> theme;
    const kr::KRSyntaxStyle* best = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        theme.reset();
        theme = std::make_unique<kr::KRSyntaxTheme>(themeDictionary());
        state.ResumeTiming();
        best = theme->bestStyleForScope(scopePath());
        benchmark::DoNotOptimize(best);
    }
    report(state, *theme, best);
}
BENCHMARK(BM_BestStyleCold)->Unit(benchmark::kMicrosecond);

void BM_BestStyleColdCompiledSelectors(benchmark::State& state) {
    kr::KRSyntaxTheme theme(themeDictionary());
    const kr::KRSyntaxStyle* best = theme.bestStyleForScope(scopePath());
    std::vector<std::string> path = scopePath();
    const std::string innermost = path.back();
    uint64_t serial = 0;
    for (auto _ : state) {
        // A path the cache has not seen; the extra name part changes no prefix match.
        path.back() = innermost + ".x" + std::to_string(serial++);
        benchmark::DoNotOptimize(theme.bestStyleForScope(path));
    }
    report(state, theme, best);
}
BENCHMARK(BM_BestStyleColdCompiledSelectors)->Unit(benchmark::kMicrosecond);

void BM_BestStyleWarm(benchmark::State& state) {
    kr::KRSyntaxTheme theme(themeDictionary());
    const kr::KRSyntaxStyle* best = theme.bestStyleForScope(scopePath());
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.bestStyleForScope(scopePath()));
    report(state, theme, best);
}
BENCHMARK(BM_BestStyleWarm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
