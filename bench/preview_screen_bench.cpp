// The Markdown preview screen on a 1 MB Markdown file, timed from the screen's making to its web view's
// loadFinished (wall time: the page is made, served through the "preview" scheme and laid out by the web
// engine's own processes), beside the web view alone loading the same page as a plain file, in one run:
//   PreviewScreenOpen    a new screen for the file shown, until the page has loaded.
//   PreviewScreenReload  the shown screen loading the file again (as after a change of mode or address).
//   WebViewFile          reference: a bare QWebEngineView loading the page Discount made, from file://.
//   WebViewScheme        the same bare view loading the same page through the "preview" scheme: what the
//                        engine's delivery of a scheme's answer costs beside reading the file itself.
// The offscreen platform is used unless QT_QPA_PLATFORM says otherwise; the engine gets no GPU.

#include "KRBenchmarkMarkdown.h"
#include "editorview/KRCodeEditorApplication.h"
#include "files/FileInformation.h"
#include "files/KRFileSettingsDatabase.h"
#include "foundation/KRPaths.h"
#include "preview/PreviewTemporaryFile.h"
#include "preview/PreviewURL.h"
#include "screens/KRPreviewSchemeHandler.h"
#include "screens/KRPreviewScreen.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace kr;
namespace fs = std::filesystem;

const QSize kPhone(390, 760);

struct Root {
    QTemporaryDir folder;
    std::unique_ptr<KRFileSettingsDatabase> database;
    fs::path source;

    Root() {
        KRPaths::setRoot(folder.path().toStdString());
        const fs::path documents = fs::path(folder.path().toStdString()) / "Documents";
        fs::create_directories(documents);
        database = std::make_unique<KRFileSettingsDatabase>(
            fs::path(folder.path().toStdString()) / "settings.db", nullptr);
        source = documents / "large.md";
        std::ofstream(source, std::ios::binary) << bench::sampleMarkdown();
    }
};

Root& root() {
    static Root* shared = new Root;
    return *shared;
}

// Runs the event loop until the view reports its load finished; false when it failed or took a minute.
bool waitForLoad(QWebEngineView* view, const std::function<void()>& start) {
    QEventLoop loop;
    bool ok = false;
    const QMetaObject::Connection connection =
        QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&](bool success) {
            ok = success;
            loop.quit();
        });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    start();
    loop.exec();
    QObject::disconnect(connection);
    return ok;
}

void PreviewScreenOpen(benchmark::State& state) {
    Root& r = root();
    for (auto _ : state) {
        auto screen =
            std::make_unique<KRPreviewScreen>(std::make_unique<FileInformation>(r.source, r.database.get()));
        screen->resize(kPhone);
        if (!waitForLoad(screen->webView(), [&] { screen->show(); }))
            state.SkipWithError("the page did not load");
        state.PauseTiming();
        screen->close();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(r.source));
}
BENCHMARK(PreviewScreenOpen)->UseRealTime()->Unit(benchmark::kMillisecond);

void PreviewScreenReload(benchmark::State& state) {
    Root& r = root();
    KRPreviewScreen screen(std::make_unique<FileInformation>(r.source, r.database.get()));
    screen.resize(kPhone);
    if (!waitForLoad(screen.webView(), [&] { screen.show(); })) state.SkipWithError("the page did not load");
    for (auto _ : state)
        if (!waitForLoad(screen.webView(), [&] { screen.loadLocalOrRemotePreview(); }))
            state.SkipWithError("the page did not load");
    screen.close();
}
BENCHMARK(PreviewScreenReload)->UseRealTime()->Unit(benchmark::kMillisecond);

// The page Discount makes of the source, for the bare views; none (the benchmark skipped) when it fails.
std::optional<fs::path> makePage(PreviewTemporaryFile& page, benchmark::State& state) {
    std::optional<fs::path> made = page.generate(root().source);
    if (!made) state.SkipWithError("Discount failed");
    return made;
}

// A bare view, shown, loading url once per iteration.
void timeLoads(benchmark::State& state, QWebEngineView& view, const QUrl& url) {
    view.resize(kPhone);
    view.show();
    for (auto _ : state)
        if (!waitForLoad(&view, [&] { view.load(url); })) state.SkipWithError("the page did not load");
}

void WebViewFile(benchmark::State& state) {
    PreviewTemporaryFile page;
    const std::optional<fs::path> made = makePage(page, state);
    if (!made) return;
    QWebEngineView view;
    timeLoads(state, view, QUrl::fromLocalFile(QString::fromStdString(made->string())));
}
BENCHMARK(WebViewFile)->UseRealTime()->Unit(benchmark::kMillisecond);

void WebViewScheme(benchmark::State& state) {
    PreviewTemporaryFile page;
    const std::optional<fs::path> made = makePage(page, state);
    if (!made) return;
    const fs::path documents = root().source.parent_path();
    QWebEngineProfile profile;
    profile.installUrlSchemeHandler(QByteArray(PreviewURL::scheme.data(), PreviewURL::scheme.size()),
                                    new KRPreviewSchemeHandler(documents, &profile));
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    timeLoads(state, view,
              QUrl(QString::fromStdString(
                  PreviewURL::urlForRelativePath(made->lexically_relative(documents).string()))));
}
BENCHMARK(WebViewScheme)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    KRPreviewSchemeHandler::registerScheme();
    KRCodeEditorApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
