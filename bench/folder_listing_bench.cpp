// Listing a folder of 10,000 files as the file browser does (every entry's kind, size and date, then sorted
// folders first and by name in the user's collation), and the file browser screen showing it (made, listed
// and its visible rows drawn, on the offscreen platform), beside `ls -l` of the same folder in the same run,
// a whole process whose output goes to /dev/null. All see the same warm cache.

#include "files/FileInformation.h"
#include "screens/KRFileBrowserScreen.h"
#include "screens/KRFileListModel.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFileCount = 10000;

// Names of the kinds people have: mixed case, digits, accents, some folders. Made once per run.
const fs::path& folder() {
    static const fs::path path = [] {
        std::string pattern = (fs::temp_directory_path() / "quillomat-listing-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        const char* stems[] = {"notes",
                               "Index",
                               "main",
                               "caf\xC3\xA9",
                               "README",
                               "style",
                               "\xC3\x9C"
                               "bersicht",
                               "test_data",
                               "Zeta",
                               "alpha"};
        const char* extensions[] = {".txt", ".html", ".c", ".md", ".js", ".css", ""};
        for (int i = 0; i < kFileCount; ++i) {
            const fs::path item = fs::path(pattern) / (std::string(stems[i % 10]) + " " +
                                                       std::to_string(i * 7919 % 100003) + extensions[i % 7]);
            if (i % 50 == 0) {
                fs::create_directory(item);
            } else if (std::FILE* file = std::fopen(item.c_str(), "wb")) {
                std::fputs("text\n", file);
                std::fclose(file);
            }
        }
        return fs::path(pattern);
    }();
    return path;
}

void BM_FileInformationListing(benchmark::State& state) {
    const fs::path& path = folder();
    size_t count = 0;
    for (auto _ : state) {
        auto listing = kr::FileInformation::fileInformationArrayForDirectory(path);
        count = listing ? listing->size() : 0;
        benchmark::DoNotOptimize(listing);
    }
    state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_FileInformationListing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileBrowserScreenShowsFolder(benchmark::State& state) {
    const fs::path& path = folder();
    int rows = 0;
    for (auto _ : state) {
        kr::KRFileBrowserScreen screen(path);
        screen.resize(390, 760);
        screen.show();
        // Drawing the shown rows is part of showing the folder.
        benchmark::DoNotOptimize(screen.grab());
        rows = screen.model().rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FileBrowserScreenShowsFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LsLReference(benchmark::State& state) {
    const fs::path& path = folder();
    std::string program = "ls", option = "-l", argument = path.string();
    char* argv[] = {program.data(), option.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot run ls");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_LsLReference)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(folder(), ignored);
    return 0;
}
