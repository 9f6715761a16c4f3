// Editing figures, each beside a reference measured in the same run:
// - typing one character in the middle of a 270,000-line C file (shaped like the SQLite amalgamation)
//   through the content model, with the synchronous highlighting slice and the undo record: median and
//   99th percentile per keystroke; reference: the same insertion into a bare text document;
// - replace-all of 100,000 matches in a 1,000,000-line file, plain and regular expression, and its undo;
//   reference: sed doing the same replacement on the same file;
// - a regular-expression search over 50 MB; reference: grep -E -c with the same expression on the same
//   file.

#include "document/KRTextDocument.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editing/KRFixedPitchLineLayoutService.h"
#include "editing/KRManualDelayedCallScheduler.h"
#include "editing/KRTextSearch.h"
#include "foundation/KRJSON.h"
#include "foundation/KRPropertyListReader.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include "KRBenchmarkText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

using namespace kr;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time besides wall time: on a machine shared with other work the wall time also counts the waits for a
// processor, the CPU time only what the operation itself costs.
double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Grammar {
    Grammar() {
        KRError error;
        auto grammar = KRPropertyListReader::readFile(QUILLOMAT_BENCH_DATA "/benchc.json", &error);
        root = collection.addSyntaxDefinition(std::move(*grammar->asMutableDictionary()));
        auto themeValue = KRJSON::read(R"({"name": "Bench", "settings": []})", &error);
        theme = std::make_shared<KRSyntaxTheme>(*themeValue->asDictionary());
        theme->setCharacterSize({7, 14});
    }
    KRSyntaxDefinitionCollection collection;
    KRSyntaxNode* root;
    std::shared_ptr<KRSyntaxTheme> theme;
};

Grammar& grammar() {
    static Grammar* instance = new Grammar;
    return *instance;
}

// A content model with its services, as the editor view holds it.
struct Editor {
    KRFixedPitchLineLayoutService layout;
    KRManualDelayedCallScheduler scheduler;
    KRMemoryClipboard clipboard;
    KRCodeEditorContentModel model{{layout, scheduler, clipboard, nullptr, &grammar().collection},
                                   grammar().theme};
};

// The wall time of a shell command, or a negative number when it failed.
double timeCommand(const std::string& command) {
    auto start = Clock::now();
    int status = std::system(command.c_str());
    double seconds = secondsSince(start);
    return status == 0 ? seconds : -1;
}

std::filesystem::path writeTemporaryFile(const std::string& name, const std::string& contents) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("quillomat-editing-bench-" + name);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    size_t index = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
    return samples[index];
}

void BM_TypeCharacterIn270000LineFile(benchmark::State& state) {
    static const std::u16string text = KRUTF8ToUTF16(bench::amalgamationLikeSource(270'000));
    Editor editor;
    editor.model.loadString(text, grammar().root);
    editor.model.highlighter()->highlightUpToNumberOfLines(0, 0, nullptr); // as after the background run
    KRTextDocument& document = editor.model.document();
    const uint32_t middle = document.lineCount() / 2;
    uint32_t location = document.locationOfDocumentLine(document.documentLineAtIndex(middle).get()) + 8;
    editor.model.setSelectedRange({location, 0});

    KRTextDocument reference;
    reference.setText(text);
    uint32_t referenceLocation = location;

    std::vector<double> typing, typingCpu, bare;
    const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyz";
    uint32_t typed = 0;
    for (auto _ : state) {
        const char16_t letter[2] = {letters[typed++ % 26], 0};
        const double cpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        auto start = Clock::now();
        editor.model.insertText(letter);
        typing.push_back(secondsSince(start) * 1e6);
        typingCpu.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart) * 1e6);
        state.PauseTiming();
        editor.scheduler.endEvent(); // the event ends: the undo group closes
        start = Clock::now();
        reference.insertString(letter, referenceLocation++);
        bare.push_back(secondsSince(start) * 1e6);
        state.ResumeTiming();
    }
    state.counters["median_us"] = percentile(typing, 0.5);
    state.counters["p99_us"] = percentile(typing, 0.99);
    state.counters["cpu_median_us"] = percentile(typingCpu, 0.5);
    state.counters["cpu_p99_us"] = percentile(typingCpu, 0.99);
    state.counters["reference_document_insert_median_us"] = percentile(bare, 0.5);
    state.counters["lines"] = document.lineCount();
}
BENCHMARK(BM_TypeCharacterIn270000LineFile)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// One line in ten holds "needle" once: 100,000 matches in 1,000,000 lines.
std::string replaceAllSource() {
    std::string code = bench::cLikeSource(1'000'000);
    std::string text;
    text.reserve(code.size() + 1'000'000);
    size_t position = 0;
    for (uint32_t line = 0; position < code.size(); ++line) {
        size_t end = code.find('\n', position);
        if (end == std::string::npos) end = code.size() - 1;
        if (line % 10 == 5) {
            text.append(code, position, end - position);
            text += " // needle" + std::to_string(line) + "\n";
        } else {
            text.append(code, position, end + 1 - position);
        }
        position = end + 1;
    }
    return text;
}

void replaceAll(benchmark::State& state, bool regularExpression) {
    static const std::string source = replaceAllSource();
    static const std::u16string text = KRUTF8ToUTF16(source);
    const std::u16string query = regularExpression ? u"need(le)([0-9]+)" : u"needle";
    const std::u16string replacement = regularExpression ? u"pin$1-$2" : u"pin";
    const std::filesystem::path file = writeTemporaryFile("replace.c", source);
    const std::string sedCommand =
        regularExpression ? "sed -E 's/need(le)([0-9]+)/pin\\1-\\2/g' " : "sed 's/needle/pin/g' ";
    double replaceSeconds = 0, undoSeconds = 0, searchSeconds = 0, sedSeconds = 0;
    double replaceCpu = 0, undoCpu = 0, sedCpu = 0;
    size_t matches = 0;
    for (auto _ : state) {
        Editor editor;
        editor.model.loadString(text, grammar().root);
        KRError error;
        auto start = Clock::now();
        if (!editor.model.searchForString(query, {false, true, true, regularExpression}, error)) {
            state.SkipWithError(error.description.c_str());
            return;
        }
        searchSeconds = secondsSince(start);
        matches = editor.model.searchResults().size();
        double cpu = cpuSeconds();
        start = Clock::now();
        editor.model.replaceAllWithText(replacement);
        editor.scheduler.endEvent();
        replaceSeconds = secondsSince(start);
        replaceCpu = cpuSeconds() - cpu;
        cpu = cpuSeconds();
        start = Clock::now();
        editor.model.undo();
        undoSeconds = secondsSince(start);
        undoCpu = cpuSeconds() - cpu;
        if (editor.model.text() != text) state.SkipWithError("undo did not give the text back");
        const double childCpu = childCpuSeconds();
        sedSeconds = timeCommand(sedCommand + file.string() + " > /dev/null");
        sedCpu = childCpuSeconds() - childCpu;
    }
    std::filesystem::remove(file);
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["search_s"] = searchSeconds;
    state.counters["replace_all_s"] = replaceSeconds;
    state.counters["undo_s"] = undoSeconds;
    state.counters["reference_sed_s"] = sedSeconds;
    state.counters["replace_all_cpu_s"] = replaceCpu;
    state.counters["undo_cpu_s"] = undoCpu;
    state.counters["reference_sed_cpu_s"] = sedCpu;
}

void BM_ReplaceAllPlain(benchmark::State& state) {
    replaceAll(state, false);
}
BENCHMARK(BM_ReplaceAllPlain)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_ReplaceAllRegularExpression(benchmark::State& state) {
    replaceAll(state, true);
}
BENCHMARK(BM_ReplaceAllRegularExpression)->Iterations(1)->Unit(benchmark::kMillisecond);

// About 50 MB of code. A selective expression, as a search for one thing is (one line in 600 matches), and
// a dense one (one line in five).
void regexSearch50MB(benchmark::State& state, const std::string& expression) {
    static const std::string source = bench::cLikeSource(1'200'000);
    static const std::u16string text = KRUTF8ToUTF16(source);
    const std::filesystem::path file = writeTemporaryFile("search.c", source);
    double searchSeconds = 0, grepSeconds = 0, searchCpu = 0, grepCpu = 0;
    size_t matches = 0;
    for (auto _ : state) {
        std::vector<KRCodeEditorSearchResult> results;
        KRError error;
        const double cpu = cpuSeconds();
        auto start = Clock::now();
        if (!KRTextSearch::search(text, KRUTF8ToUTF16(expression), {false, true, true, true}, results,
                                  error)) {
            state.SkipWithError(error.description.c_str());
            return;
        }
        searchSeconds = secondsSince(start);
        searchCpu = cpuSeconds() - cpu;
        matches = results.size();
        const double childCpu = childCpuSeconds();
        // Not straight to /dev/null: GNU grep notices that and stops at the first match.
        grepSeconds = timeCommand("grep -E -c '" + expression + "' " + file.string() + " | cat > /dev/null");
        grepCpu = childCpuSeconds() - childCpu;
    }
    std::filesystem::remove(file);
    const double megabytes = static_cast<double>(source.size()) / 1e6;
    state.counters["megabytes"] = megabytes;
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["search_MB_per_s"] = megabytes / searchSeconds;
    state.counters["reference_grep_MB_per_s"] = megabytes / grepSeconds;
    state.counters["cpu_search_MB_per_s"] = megabytes / searchCpu;
    state.counters["cpu_reference_grep_MB_per_s"] = megabytes / grepCpu;
}
void BM_RegexSearch50MBSelective(benchmark::State& state) {
    regexSearch50MB(state, "count > 99[0-9]+\\)");
}
BENCHMARK(BM_RegexSearch50MBSelective)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_RegexSearch50MBDense(benchmark::State& state) {
    regexSearch50MB(state, "step[0-9]+\\(\\)");
}
BENCHMARK(BM_RegexSearch50MBDense)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
