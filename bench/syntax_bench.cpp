// Scope-selector scoring: a theme's worth of selectors (200) against one scope path of ten names, as the
// highlighter asks for every new path. The cold figure includes compiling every selector; the warm one
// scores selectors compiled before. Reported beside them: the bare prefix tests of the same selectors
// against the same path, the least any scorer must do.

#include "syntax/KRScopeSelector.h"
#include "syntax/KRSyntaxScopeScorer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& scopePath() {
    static const std::vector<std::string> path = {
        "text.html.markdown",
        "markup.raw.block.markdown",
        "meta.embedded.block.javascript",
        "source.js",
        "meta.function.js",
        "meta.block.js",
        "meta.function-call.js",
        "meta.arguments.js",
        "string.quoted.double.js",
        "punctuation.definition.string.begin.js",
    };
    return path;
}

// Theme selectors as themes write them, then combinations of their parts with "," and "-" up to 200;
// deterministic.
const std::vector<std::string>& themeSelectors() {
    static const std::vector<std::string> selectors = [] {
        std::vector<std::string> result = {"comment",
                                           "comment.line",
                                           "comment.block.documentation",
                                           "string",
                                           "string.quoted",
                                           "string.quoted.double",
                                           "string.regexp",
                                           "constant.numeric",
                                           "constant.language",
                                           "constant.character.escape",
                                           "variable",
                                           "variable.parameter",
                                           "variable.language.this",
                                           "keyword",
                                           "keyword.control",
                                           "keyword.operator",
                                           "storage",
                                           "storage.type",
                                           "storage.modifier",
                                           "entity.name.function",
                                           "entity.name.class",
                                           "entity.name.tag",
                                           "entity.other.attribute-name",
                                           "entity.other.inherited-class",
                                           "support.function",
                                           "support.class",
                                           "support.type",
                                           "support.constant",
                                           "meta.tag",
                                           "meta.tag string",
                                           "meta.function-call",
                                           "meta.function-call.arguments",
                                           "meta.embedded",
                                           "punctuation.definition.string",
                                           "punctuation.definition.comment",
                                           "punctuation.section.embedded",
                                           "markup.heading",
                                           "markup.bold",
                                           "markup.italic",
                                           "markup.underline.link",
                                           "markup.raw",
                                           "invalid",
                                           "invalid.deprecated",
                                           "source.js - comment",
                                           "text.html.markdown markup.heading",
                                           "text.html - source",
                                           "source.php - (comment | string)",
                                           "source.js meta.function string",
                                           "text.html meta.tag - string",
                                           "source.css support.type.property-name",
                                           "meta.diff, meta.diff.header",
                                           "markup.inserted, markup.deleted",
                                           "string.quoted.double.js, string.quoted.single.js",
                                           "source.js string.quoted punctuation.definition.string.begin.js"};
        const std::vector<std::string> parts(result.begin(), result.begin() + 43);
        const std::vector<std::string> languages = {"source.js",     "source.css", "source.php",
                                                    "source.python", "text.html",  "text.html.markdown",
                                                    "source.ruby"};
        std::mt19937 random(1);
        auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
        while (result.size() < 200) {
            switch (random() % 4) {
            case 0:
                result.push_back(pick(languages) + " " + pick(parts));
                break;
            case 1:
                result.push_back(pick(parts) + ", " + pick(parts));
                break;
            case 2:
                result.push_back(pick(languages) + " " + pick(parts) + " - " + pick(parts));
                break;
            default:
                result.push_back(pick(languages) + " - (" + pick(parts) + " | " + pick(parts) + "), " +
                                 pick(parts));
                break;
            }
        }
        return result;
    }();
    return selectors;
}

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
