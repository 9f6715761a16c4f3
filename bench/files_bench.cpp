// Opening and saving large files the way the editor does, beside iconv(3) converting the same bytes in the
// same run: a 50 MB UTF-8 file and a 50 MB ISO Latin 1 file, both with CR LF line ends. Both sides make
// their buffers anew for every file. Opening is reading,
// decoding (through the whole detection chain) and making the line ends LF; saving is making them CR LF
// again, encoding and the atomic write with its flush. iconv's figures are reading and converting to
// UTF-16, and converting back and writing with a flush, so the two sides do the same work in bytes.

#include "files/FileInformation.h"
#include "files/KRQuillomatDocument.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace kr;
namespace fs = std::filesystem;

// Each sample stops at the first line end at or past this size, so a file ends up a little over 50
// MiB; the reserve of 200 more bytes covers that last line, which is at most 13 words.
constexpr size_t kFileSize = 50u << 20;

// Prose-like lines with some non-ASCII letters; in UTF-8 or in ISO Latin 1. Deterministic.
std::string sampleText(bool latin1) {
    const char* words[] = {"editor", "file", "line", "text", "syntax", "theme", "save", "open", "encoding"};
    // Both accented tables hold six entries each, picked by the same random() % 6 index, so the
    // UTF-8 and Latin 1 files differ only in which table the accented words come from.
    const char* accented[] = {"caf\xC3\xA9",
                              "na\xC3\xAFve",
                              "\xC3\xBC"
                              "ber",
                              "se\xC3\xB1or",
                              "\xE2\x82\xAC"
                              "5",
                              "\xE6\x97\xA5\xE6\x9C\xAC"};
    const char* accentedLatin1[] = {"caf\xE9",
                                    "na\xEFve",
                                    "\xFC"
                                    "ber",
                                    "se\xF1or",
                                    "\xA3"
                                    "5",
                                    "\xD8re"};
    // The fixed seed makes each file the same bytes in every run, and both files draw the same
    // sequence of choices.
    std::mt19937 random(7);
    std::string text;
    text.reserve(kFileSize + 200);
    while (text.size() < kFileSize) {
        // Between 4 and 13 words per line.
        const int count = 4 + static_cast<int>(random() % 10);
        for (int i = 0; i < count; ++i) {
            if (i) text += ' ';
            // About one word in 20 comes from an accented table; the others come from the nine
            // plain words.
            text +=
                random() % 20 == 0 ? (latin1 ? accentedLatin1 : accented)[random() % 6] : words[random() % 9];
        }
        // CR LF line ends, so opening has to turn them into LF and saving has to turn them back.
        text += "\r\n";
    }
    return text;
}

struct BenchFiles {
    BenchFiles() {
        std::string pattern = (fs::temp_directory_path() / "quillomat-bench-XXXXXX").string();
        // mkdtemp fills in the X's in place; without a folder no benchmark can run, so the process
        // stops.
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        utf8 = folder / "utf8.txt";
        latin1 = folder / "latin1.txt";
        std::ofstream(utf8, std::ios::binary) << sampleText(false);
        std::ofstream(latin1, std::ios::binary) << sampleText(true);
    }
    // Removes both samples and the .saved and .iconv copies; the error_code overload keeps a
    // failed removal from throwing out of a destructor.
    ~BenchFiles() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder, utf8, latin1;
};

// Built on first use, which happens in a BM_ function before its timed loop, so writing the 100 MB
// of samples is never timed.
BenchFiles& files() {
    static BenchFiles instance;
    return instance;
}

// Returns the loaded text when asked for the text to save, so a save writes back exactly what was
// read.
class Catcher : public KRQuillomatDocumentDelegate {
public:
    void didLoadString(KRQuillomatDocument&, std::u16string loaded) override { text = std::move(loaded); }
    std::optional<std::u16string> stringForSavingDocument(KRQuillomatDocument&) override { return text; }
    std::u16string text;
};

// Each iteration builds a new document and delegate, so no buffer is reused. A file detected as a
// different encoding ends the benchmark with an error instead of timing some other decoding path.
void open(benchmark::State& state, const fs::path& path, KRStringEncoding expected) {
    const auto size = static_cast<int64_t>(fs::file_size(path));
    for (auto _ : state) {
        KRQuillomatDocument document(std::make_unique<FileInformation>(path));
        Catcher catcher;
        document.setDelegate(&catcher);
        if (!document.readFromURL(path, nullptr) || document.fileInfo().encoding() != expected) {
            state.SkipWithError("decoded differently");
            return;
        }
        benchmark::DoNotOptimize(catcher.text.data());
    }
    // Counts bytes on disk rather than UTF-16 units, so throughput compares directly with the
    // iconv figures.
    state.SetBytesProcessed(state.iterations() * size);
}

// Works on a copy so the source sample stays unchanged for the other benchmarks; the copy is read
// once, untimed, and each iteration overwrites it.
void save(benchmark::State& state, const fs::path& path, KRStringEncoding expected) {
    const auto size = static_cast<int64_t>(fs::file_size(path));
    const fs::path copy = path.string() + ".saved";
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    KRQuillomatDocument document(std::make_unique<FileInformation>(copy));
    Catcher catcher;
    document.setDelegate(&catcher);
    if (!document.readFromURL(copy, nullptr) || document.fileInfo().encoding() != expected) {
        state.SkipWithError("decoded differently");
        return;
    }
    for (auto _ : state) {
        if (!document.saveToURL(copy, KRSaveOperation::ForOverwriting)) {
            state.SkipWithError("not saved");
            return;
        }
    }
    // The round trip through LF and back to CR LF, then re-encoding, should give the original byte
    // count; only the size is compared.
    if (fs::file_size(copy) != fs::file_size(path)) state.SkipWithError("saved file differs in size");
    state.SetBytesProcessed(state.iterations() * size);
}

std::string readAll(const fs::path& path) {
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Converts all of input with iconv(3); false on any error.
bool convert(const char* to, const char* from, const std::string& input, std::string& output) {
    iconv_t converter = ::iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    // Twice the input plus 16 holds the worst case in both directions. For example, a 50 MiB Latin
    // 1 file becomes 100 MiB of UTF-16, and a UTF-16 unit becomes at most 3 UTF-8 bytes, which is
    // under 2 bytes out per byte in.
    output.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    // A single call is enough because the output cannot run short. iconv moves in and out forward
    // and lowers inLeft and outLeft by what it used.
    const size_t result = ::iconv(converter, &in, &inLeft, &out, &outLeft);
    ::iconv_close(converter);
    // Trims the output to the bytes actually written.
    output.resize(output.size() - outLeft);
    // Fails on an error result and also if any input was left unconverted.
    return result != static_cast<size_t>(-1) && inLeft == 0;
}

void iconvOpen(benchmark::State& state, const fs::path& path, const char* encoding) {
    for (auto _ : state) {
        // Fresh buffers per file, as on our side: a program opening a file has none to reuse.
        std::string units;
        const std::string bytes = readAll(path);
        if (!convert("UTF-16LE", encoding, bytes, units)) {
            state.SkipWithError("iconv failed");
            return;
        }
        benchmark::DoNotOptimize(units.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

// The file is decoded to UTF-16 once, outside the loop, so only encoding back and writing are
// timed.
void iconvSave(benchmark::State& state, const fs::path& path, const char* encoding) {
    std::string units;
    convert("UTF-16LE", encoding, readAll(path), units);
    const fs::path copy = path.string() + ".iconv";
    for (auto _ : state) {
        std::string bytes;
        if (!convert(encoding, "UTF-16LE", units, bytes)) {
            state.SkipWithError("iconv failed");
            return;
        }
        // O_TRUNC rewrites the same file each time; fsync below matches the flush of the editor's
        // atomic save.
        const int descriptor = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = descriptor >= 0 && ::write(descriptor, bytes.data(), bytes.size()) ==
                                                    static_cast<ssize_t>(bytes.size());
        // The descriptor is flushed and closed even after a short write, before the error is
        // reported.
        if (descriptor >= 0) {
            ::fsync(descriptor);
            ::close(descriptor);
        }
        if (!written) {
            state.SkipWithError("not written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

// Each of our benchmarks is followed by its iconv counterpart on the same file.
void BM_OpenUTF8(benchmark::State& state) {
    open(state, files().utf8, KRUTF8StringEncoding);
}
void BM_IconvOpenUTF8(benchmark::State& state) {
    iconvOpen(state, files().utf8, "UTF-8");
}
void BM_SaveUTF8(benchmark::State& state) {
    save(state, files().utf8, KRUTF8StringEncoding);
}
void BM_IconvSaveUTF8(benchmark::State& state) {
    iconvSave(state, files().utf8, "UTF-8");
}
void BM_OpenLatin1(benchmark::State& state) {
    open(state, files().latin1, KRISOLatin1StringEncoding);
}
void BM_IconvOpenLatin1(benchmark::State& state) {
    iconvOpen(state, files().latin1, "ISO-8859-1");
}
void BM_SaveLatin1(benchmark::State& state) {
    save(state, files().latin1, KRISOLatin1StringEncoding);
}
void BM_IconvSaveLatin1(benchmark::State& state) {
    iconvSave(state, files().latin1, "ISO-8859-1");
}

// Reported in milliseconds, since each iteration handles a 50 MiB file.
BENCHMARK(BM_OpenUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvOpenUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvSaveUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLatin1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvOpenLatin1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLatin1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvSaveLatin1)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs the registered benchmarks.
BENCHMARK_MAIN();
