// Completion candidates for a prefix, with 10,000 words in the sets (two sets of 5,000 offered by one
// context, as a language's keywords and library words are), found through each set's sorted index.
// Beside it, the references: a plain linear scan of the same words, each folded and compared with the
// prefix, the hits then sorted; and the same scan over words folded beforehand.

#include "aids/KRCodeCompletionCollection.h"
#include "foundation/KRJSON.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRCaseMapping.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Split alternately into two sets of 5,000 by the fixture.
constexpr size_t kWordCount = 10'000;
// Indexed by state.range(0), from 0 to 3. Each longer prefix leaves fewer matching words.
const char* const kPrefixes[] = {"s", "st", "str", "stri"};

// Words shaped like identifiers: mostly lower case, some capitalised or with an underscore.
std::vector<std::string> words() {
    // The fixed seed gives the same words in every run; reordering the draws below changes the
    // whole list.
    std::mt19937 random(20240613);
    // Letters in rough order of English frequency.
    const std::string letters = "etaoinshrdlucmfwypvbgkjqxz";
    std::vector<std::string> result;
    for (size_t i = 0; i < kWordCount; ++i) {
        std::string word;
        const size_t length = 3 + random() % 10;
        for (size_t j = 0; j < length; ++j)
            word += letters[std::min<size_t>(random() % 26, random() % 26)];
        // One word in five gets a capital first letter. This works because every letter drawn is
        // lower case.
        if (random() % 5 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        // One word in seven gets an underscore at length / 2; for length 7, "abcdefg" becomes
        // "abc_defg".
        if (random() % 7 == 0) word = word.substr(0, length / 2) + "_" + word.substr(length / 2);
        result.push_back(word);
    }
    return result;
}

struct Fixture {
    kr::KRCodeCompletionCollection collection;
    std::vector<const kr::KRCodeCompletionContext*> contexts;
    std::vector<std::u16string> plainWords;
    std::vector<std::u16string> foldedWords;

    Fixture() {
        const std::vector<std::string> all = words();
        kr::KRValue::Array first, second;
        for (size_t i = 0; i < all.size(); ++i) {
            (i % 2 ? second : first).emplace_back(all[i]);
            plainWords.push_back(kr::KRUTF8ToUTF16(all[i]));
            // Folded here so that the prefolded reference pays nothing for folding.
            foldedWords.push_back(kr::KRFoldCaseString(plainWords.back()));
        }
        // The pattern captures a run of word characters not preceded by a word character or a dot;
        // group 1 is named as the completion capture.
        kr::KRValue::Dictionary context{{"scope", "source.bench"},
                                        {"pattern", "(?<![\\w.])(\\w+)"},
                                        {"completionCaptureIndex", 1},
                                        {"completionSetNames", kr::KRValue::Array{"keywords", "library"}}};
        kr::KRValue::Dictionary definition{
            {"uuid", "BENCH"},
            {"completionSets",
             kr::KRValue::Array{kr::KRValue::Dictionary{{"name", "keywords"}, {"strings", first}},
                                kr::KRValue::Dictionary{{"name", "library"}, {"strings", second}}}},
            {"contexts", kr::KRValue::Array{context}}};
        // The loader takes a path, so the definition goes through a temporary JSON file. The
        // process id keeps concurrent runs apart.
        const fs::path path =
            fs::temp_directory_path() / ("quillomat-aids-bench-" + std::to_string(getpid()) + ".json");
        std::ofstream(path) << kr::KRJSON::write(definition);
        // Without the sets every figure would be meaningless, so the run stops.
        if (!collection.loadCodeCompletionDefinitionFile(path)) std::abort();
        fs::remove(path);
        const std::vector<std::string> scope{"source.bench", "meta.block.bench"};
        contexts = collection.completionContextsForScope(scope);
    }
};

// Built on the first benchmark's first call, before its timed loop starts, then shared by all
// benchmarks.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// The prefix ends the line and the caret is passed as line.size(), so the prefix is the word just
// before the caret.
std::u16string lineFor(const char* prefix) {
    return u"    value = " + kr::KRUTF8ToUTF16(prefix);
}

void BM_CompletionCandidates(benchmark::State& state) {
    Fixture& f = fixture();
    const std::u16string line = lineFor(kPrefixes[state.range(0)]);
    size_t found = 0;
    for (auto _ : state) {
        auto result = f.collection.completionResultWithCompletionContexts(f.contexts, line,
                                                                          static_cast<uint32_t>(line.size()));
        found = result ? result->codeCompletionEntries.size() : 0;
        benchmark::DoNotOptimize(result);
    }
    // The last iteration's count. Matching counts across the three benchmarks show that they found
    // the same words.
    state.counters["candidates"] = static_cast<double>(found);
    state.SetLabel(std::string("prefix '") + kPrefixes[state.range(0)] + "'");
}

// The reference: every word folded and compared with the prefix, the hits sorted case-insensitively.
void BM_LinearScanReference(benchmark::State& state) {
    Fixture& f = fixture();
    const std::u16string prefix = kr::KRFoldCaseString(kr::KRUTF8ToUTF16(kPrefixes[state.range(0)]));
    size_t found = 0;
    for (auto _ : state) {
        // Pairs of folded word and original. Sorting compares the folded text first; equal folds
        // fall back to the pointer.
        std::vector<std::pair<std::u16string, const std::u16string*>> hits;
        for (const std::u16string& word : f.plainWords) {
            std::u16string folded = kr::KRFoldCaseString(word);
            if (folded.starts_with(prefix)) hits.emplace_back(std::move(folded), &word);
        }
        std::sort(hits.begin(), hits.end());
        found = hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["candidates"] = static_cast<double>(found);
    state.SetLabel(std::string("prefix '") + kPrefixes[state.range(0)] + "'");
}

// The same scan over words folded beforehand: what is left of a scan when folding is free.
void BM_LinearScanPrefoldedReference(benchmark::State& state) {
    Fixture& f = fixture();
    const std::u16string prefix = kr::KRFoldCaseString(kr::KRUTF8ToUTF16(kPrefixes[state.range(0)]));
    size_t found = 0;
    for (auto _ : state) {
        std::vector<const std::u16string*> hits;
        for (const std::u16string& folded : f.foldedWords)
            if (folded.starts_with(prefix)) hits.push_back(&folded);
        // Compares the strings, not the pointers, so the order matches the other reference.
        std::sort(hits.begin(), hits.end(), [](auto* a, auto* b) { return *a < *b; });
        found = hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["candidates"] = static_cast<double>(found);
    state.SetLabel(std::string("prefix '") + kPrefixes[state.range(0)] + "'");
}

// DenseRange runs each benchmark once per prefix in kPrefixes.
BENCHMARK(BM_CompletionCandidates)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScanReference)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScanPrefoldedReference)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
