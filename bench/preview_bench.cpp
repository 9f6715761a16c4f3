// The Markdown preview of a 1 MB Markdown file: the page written beside the source, as the preview makes
// it before the web view loads it, beside Discount converting the same text in memory (the library's own
// share) and a plain copy of the file (the reading and writing), in the same run.

#include "KRBenchmarkMarkdown.h"
#include "preview/PreviewTemporaryFile.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <mkdio.h>
}

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace kr;
namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    fs::path source;
    std::string markdown = kr::bench::sampleMarkdown();
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quillomat-preview-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
        source = path / "large.md";
        std::ofstream(source, std::ios::binary) << markdown;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

Folder& folder() {
    static Folder shared;
    return shared;
}

void BM_MarkdownPreviewPage(benchmark::State& state) {
    for (auto _ : state) {
        PreviewTemporaryFile page;
        benchmark::DoNotOptimize(page.generate(folder().source));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder().markdown.size()));
}
BENCHMARK(BM_MarkdownPreviewPage)->Unit(benchmark::kMillisecond);

void BM_Reference_DiscountInMemory(benchmark::State& state) {
    const std::string& markdown = folder().markdown;
    for (auto _ : state) {
        MMIOT* document = mkd_string(markdown.data(), static_cast<int>(markdown.size()), 0);
        mkd_compile(document, MKD_EXTRA_FOOTNOTE);
        char* html = nullptr;
        benchmark::DoNotOptimize(mkd_document(document, &html));
        mkd_cleanup(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markdown.size()));
}
BENCHMARK(BM_Reference_DiscountInMemory)->Unit(benchmark::kMillisecond);

void BM_Reference_CopyFile(benchmark::State& state) {
    const fs::path copy = folder().path / "copy.html";
    for (auto _ : state) {
        fs::copy_file(folder().source, copy, fs::copy_options::overwrite_existing);
        fs::remove(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder().markdown.size()));
}
BENCHMARK(BM_Reference_CopyFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
