// The search and symbol-list screens on a large real file (sqlite3.c by default, see
// bench/sqlite-amalgamation.sh), each figure beside a reference measured in the same run:
//   Search/<n>       one keystroke in the search field: the n-character prefix of the query searched (as
//                    the live search does; case and accents ignored, the screen's defaults) and the first
//                    screen of result pictures drawn; the result count is reported.
//   GrepCount/<n>    reference: `grep -c -i -F` of the same prefix over the file, a whole process.
//   SymbolListShow   the symbol list of the highlighted file shown: symbols taken, icons, first screen
//                    (first_show_ms: the first showing after highlighting, when the list is taken).
//   SymbolList       reference: the highlighter's symbol list alone (what `quillomat-cli symbols` prints).
//   SymbolFilter/<n> one keystroke in the filter field (the n-character prefix of a filter), list redrawn.
// Usage: screens_bench [benchmark options]; QUILLOMAT_BENCH_FILE names another C file.
// The offscreen platform is used unless QT_QPA_PLATFORM says otherwise.

#include "document/KRTextDocument.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorApplication.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "screens/KRSearchResultList.h"
#include "screens/KRSearchScreen.h"
#include "screens/KRSymbolListScreen.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace kr;

const QSize kPhone(390, 760);
// A name sqlite3.c uses often, typed one letter at a time.
const std::string kQuery = "sqlite3VdbeMemSetNull";
const std::string kFilter = "vdbemem";

std::string benchFile() {
    if (const char* named = std::getenv("QUILLOMAT_BENCH_FILE"); named && *named) return named;
    FILE* pipe = popen(QUILLOMAT_SOURCE_DIR "/bench/sqlite-amalgamation.sh", "r");
    char buffer[4096] = {};
    std::string path;
    if (pipe && fgets(buffer, sizeof buffer, pipe)) path = buffer;
    if (pipe) pclose(pipe);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    return path;
}

// One editor with the file, highlighted to its end, shared by every benchmark.
struct Editor {
    std::string path;
    std::unique_ptr<KRCodeEditorView> view;

    Editor() {
        path = benchFile();
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        KRSyntaxDefinitionCollection& collection =
            KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection();
        std::shared_ptr<KRSyntaxTheme> theme = collection.theme("Vintage");
        view = std::make_unique<KRCodeEditorView>(theme, false);
        view->resize(kPhone);
        view->editorContentView()->loadString(QString::fromStdString(bytes.str()).toStdU16String(),
                                              collection.rootSyntaxNodeForScopeName("source.c"));
        KRCodeEditorContentModel& model = view->editorContentView()->model();
        model.cancelBackgroundHighlighting();
        (void)model.highlighter()->highlightLineWithNumber(model.document().lineCount());
        std::cerr << path << ": " << model.document().lineCount() << " lines, highlighted\n";
    }
};

Editor& editor() {
    static Editor* shared = new Editor;
    return *shared;
}

void Search(benchmark::State& state) {
    Editor& e = editor();
    KRSearchScreen screen(*e.view);
    screen.resize(kPhone);
    screen.show();
    const QString prefix = QString::fromStdString(kQuery.substr(0, static_cast<size_t>(state.range(0))));
    int count = 0, pictures = 0;
    for (auto _ : state) {
        {
            const QSignalBlocker quiet(screen.searchField()); // the keystroke without the live-search delay
            screen.searchField()->setText(prefix);
        }
        screen.doSearch();
        QCoreApplication::processEvents(); // the list takes its place once it shows
        screen.resultList()->viewport()->repaint();
        count = screen.resultList()->count();
        pictures = screen.resultList()->picturesDrawn();
    }
    state.counters["results"] = count;
    state.counters["pictures"] = pictures;
    e.view->editorContentView()->model().clearSearch();
}
BENCHMARK(Search)->DenseRange(1, 6)->Arg(10)->Arg(21)->Unit(benchmark::kMillisecond);

void GrepCount(benchmark::State& state) {
    Editor& e = editor();
    const std::string command =
        "grep -c -i -F '" + kQuery.substr(0, static_cast<size_t>(state.range(0))) + "' '" + e.path + "'";
    long lines = 0;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe || fscanf(pipe, "%ld", &lines) != 1) state.SkipWithError("grep failed");
        if (pipe) pclose(pipe);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(GrepCount)->DenseRange(1, 6)->Arg(10)->Arg(21)->Unit(benchmark::kMillisecond);

void SymbolListShow(benchmark::State& state) {
    Editor& e = editor();
    KRSymbolListScreen screen(*e.view);
    screen.resize(kPhone);
    // The first showing takes the list once; each iteration is one more showing.
    const auto start = std::chrono::steady_clock::now();
    screen.show();
    screen.listView()->viewport()->repaint();
    state.counters["first_show_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        screen.reload();
        screen.listView()->viewport()->repaint();
    }
    state.counters["symbols"] = static_cast<double>(screen.symbolList().size());
}
BENCHMARK(SymbolListShow)->Unit(benchmark::kMillisecond);

void SymbolList(benchmark::State& state) {
    KRDocumentHighlighter* highlighter = editor().view->editorContentView()->model().highlighter();
    size_t count = 0;
    for (auto _ : state)
        count = highlighter->symbolList().size();
    state.counters["symbols"] = static_cast<double>(count);
}
BENCHMARK(SymbolList)->Unit(benchmark::kMillisecond);

void SymbolFilter(benchmark::State& state) {
    Editor& e = editor();
    KRSymbolListScreen screen(*e.view);
    screen.resize(kPhone);
    screen.show();
    const QString prefix = QString::fromStdString(kFilter.substr(0, static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        screen.setFilterText(prefix);
        screen.listView()->viewport()->repaint();
    }
    state.counters["kept"] = static_cast<double>(screen.filteredList().size());
}
BENCHMARK(SymbolFilter)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    KRCodeEditorApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
