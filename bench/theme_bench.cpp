// The best style of a 200-style theme for a scope path of ten names, as the highlighter asks for it on every
// run of a line. Cold: the first question for a path in a fresh theme, which compiles and scores every
// style's selector. Cold with compiled selectors: a path the theme has not seen, its selectors already
// compiled. Warm: the cached answer, a walk down the cache. The three are reported side by side.

#include "foundation/KRValue.h"
#include "syntax/KRSyntaxTheme.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using kr::KRValue;

const std::vector<std::string>& scopePath() {
    static const std::vector<std::string> path = {
        "text.html.markdown",
        "markup.fenced_code.block.markdown",
        "source.js",
        "meta.class.js",
        "meta.method.js",
        "meta.block.js",
        "meta.function-call.js",
        "meta.arguments.js",
        "string.quoted.double.js",
        "punctuation.definition.string.end.js",
    };
    return path;
}

// Selectors as themes write them, then their combinations with "," and " - " up to 200; deterministic.
std::vector<std::string> themeSelectors() {
    const std::vector<std::string> parts = {
        "comment",
        "comment.line.double-slash",
        "comment.block.documentation",
        "string",
        "string.quoted.double",
        "string.quoted.single",
        "string.regexp",
        "string.template",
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
        "support.function",
        "support.class",
        "support.type.property-name",
        "meta.tag",
        "meta.tag string",
        "meta.function-call",
        "meta.embedded",
        "punctuation.definition.string",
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
    };
    const std::vector<std::string> languages = {"source.js",     "source.css",         "source.php",
                                                "source.python", "text.html",          "text.html.markdown",
                                                "source.ruby",   "source.js.embedded", "source.c++"};
    std::vector<std::string> selectors = parts;
    std::mt19937 random(2024);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    while (selectors.size() < 200) {
        switch (random() % 5) {
        case 0:
            selectors.push_back(pick(languages) + " " + pick(parts));
            break;
        case 1:
            selectors.push_back(pick(parts) + ", " + pick(parts));
            break;
        case 2:
            selectors.push_back(pick(languages) + " " + pick(parts) + " - " + pick(parts));
            break;
        case 3:
            selectors.push_back(pick(parts) + ", " + pick(languages) + " " + pick(parts) + ", " +
                                pick(parts));
            break;
        default:
            selectors.push_back(pick(languages) + " - " + pick(parts));
            break;
        }
    }
    return selectors;
}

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
