/*
 * Shows the window and opens the given file, or the last one. A local event loop then waits until
 * the editor screen reports loaded or failed, or 30 s pass. Finally it applies the zoom, forces
 * the visible lines to draw and grabs the window into a PNG.
 */
#include "app/KRScreenshot.h"

#include "app/KRApplicationWindow.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "screens/KREditorScreen.h"

#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace kr {

int takeScreenshot(KRApplicationWindow& window, const std::optional<std::filesystem::path>& file, double zoom,
                   const std::filesystem::path& output) {
    window.show();
    QEventLoop loop;
    bool failed = false;
    KREditorScreen& screen = window.editorScreen();
    QObject::connect(&screen, &KREditorScreen::fileLoaded, &loop, &QEventLoop::quit);
    QObject::connect(&screen, &KREditorScreen::fileFailed, &loop, [&] {
        failed = true;
        loop.quit();
    });
    // A load that never reports either outcome ends the wait after 30000 ms as a failure.
    QTimer::singleShot(30000, &loop, [&] {
        failed = true;
        loop.quit();
    });
    bool opening = true;
    if (file)
        window.openFile(*file);
    else
        opening = window.openLastFile();
    // isLoaded is checked before exec, because a load finished before the loop started has already
    // emitted fileLoaded and the loop would wait for the timeout.
    if (opening && !screen.isLoaded()) loop.exec();
    if (opening && (failed || !screen.isLoaded())) {
        std::fprintf(stderr, "quillomat: cannot open '%s'\n", file ? file->c_str() : "the last file");
        return 1;
    }
    KRCodeEditorView& view = screen.editorView();
    view.adjustScaleTo(static_cast<float>(zoom));
    // Drawing now lets grab see finished tiles rather than ones still pending.
    view.editorContentView()->renderVisibleNow();
    const QPixmap picture = window.grab();
    if (!picture.save(QString::fromStdString(output.string()), "PNG")) {
        std::fprintf(stderr, "quillomat: cannot write '%s'\n", output.c_str());
        return 1;
    }
    return 0;
}

} // namespace kr
