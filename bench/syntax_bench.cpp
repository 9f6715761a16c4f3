// Scope-selector scoring: a theme's worth of selectors (200) against one scope path of ten names, as the
// highlighter asks for every new path. The cold figure includes compiling every selector; the warm one
// scores selectors compiled before. Reported beside them: the bare prefix tests of the same selectors
// against the same path, the least any scorer must do.

#include "syntax/KRScopeSelector.h"
#include "syntax/KRSyntaxScopeScorer.h"

#include "KRBenchmarkScopes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using kr::bench::scopePath;
using kr::bench::themeSelectors;

// The best score over the list; the first of equal scores wins.
void reportBest(benchmark::State& state, const std::vector<std::unique_ptr<kr::KRScopeSelector>>& selectors) {
    const kr::KRSyntaxScopeScorer scorer;
    double best = 0;
    size_t bestIndex = 0;
    for (size_t i = 0; i < selectors.size(); ++i) {
        const double score = scorer.scoreOfScopeSelector(*selectors[i], scopePath());
        if (score > best) best = score, bestIndex = i;
    }
    state.counters["best_score"] = best;
    state.counters["best_index"] = static_cast<double>(bestIndex);
    state.SetLabel("best: '" + selectors[bestIndex]->scopeSelectorString() + "'");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(selectors.size()));
}

void BM_ScoreCold(benchmark::State& state) {
    const kr::KRSyntaxScopeScorer scorer;
    std::vector<std::unique_ptr<kr::KRScopeSelector>> selectors;
    for (auto _ : state) {
        selectors.clear();
        double best = 0;
        for (const std::string& text : themeSelectors()) {
            selectors.push_back(kr::KRScopeSelector::scopeSelectorWithString(text));
            best = std::max(best, scorer.scoreOfScopeSelector(*selectors.back(), scopePath()));
        }
        benchmark::DoNotOptimize(best);
    }
    reportBest(state, selectors);
}
BENCHMARK(BM_ScoreCold)->Unit(benchmark::kMicrosecond);

void BM_ScoreWarm(benchmark::State& state) {
    const kr::KRSyntaxScopeScorer scorer;
    std::vector<std::unique_ptr<kr::KRScopeSelector>> selectors;
    for (const std::string& text : themeSelectors()) {
        selectors.push_back(kr::KRScopeSelector::scopeSelectorWithString(text));
        selectors.back()->compile();
    }
    for (auto _ : state) {
        double best = 0;
        for (const auto& selector : selectors)
            best = std::max(best, scorer.scoreOfScopeSelector(*selector, scopePath()));
        benchmark::DoNotOptimize(best);
    }
    reportBest(state, selectors);
}
BENCHMARK(BM_ScoreWarm)->Unit(benchmark::kMicrosecond);

// Reference: every scope name of every compiled chain tested as a prefix of every name of the path.
void BM_ReferencePrefixTests(benchmark::State& state) {
    std::vector<const std::string*> names;
    std::vector<std::unique_ptr<kr::KRScopeSelector>> selectors;
    for (const std::string& text : themeSelectors()) {
        selectors.push_back(kr::KRScopeSelector::scopeSelectorWithString(text));
        for (const auto& orPart : selectors.back()->scopeSelectorOrParts()) {
            for (const auto& component : orPart.scopeSelectorComponents) {
                for (const std::string& name : component.scopeSelectorAndParts)
                    names.push_back(&name);
                if (!component.isGroup()) continue;
                for (const auto& inner : *component.scopeSelectorInnerOrParts)
                    for (const std::string& name : inner.scopeSelectorAndParts)
                        names.push_back(&name);
            }
        }
    }
    for (auto _ : state) {
        size_t prefixes = 0;
        for (const std::string* name : names)
            for (const std::string& scope : scopePath())
                prefixes += scope.starts_with(*name);
        benchmark::DoNotOptimize(prefixes);
    }
    state.counters["chain_names"] = static_cast<double>(names.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(selectors.size()));
}
BENCHMARK(BM_ReferencePrefixTests)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
