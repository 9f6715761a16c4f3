#include "app/KRScreenshot.h"

#include "app/KREditorWindow.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"

#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace kr {

int takeScreenshot(KREditorWindow& window, const std::filesystem::path& file, double zoom,
                   const std::filesystem::path& output) {
    window.show();
    QEventLoop loop;
    bool failed = false;
    QObject::connect(&window, &KREditorWindow::fileLoaded, &loop, &QEventLoop::quit);
    QObject::connect(&window, &KREditorWindow::fileFailed, &loop, [&] {
        failed = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, [&] {
        failed = true;
        loop.quit();
    });
    window.openFile(file);
    if (!window.isLoaded()) loop.exec();
    if (failed || !window.isLoaded()) {
        std::fprintf(stderr, "quillomat: cannot open '%s'\n", file.c_str());
        return 1;
    }
    KRCodeEditorView& view = window.editorView();
    view.adjustScaleTo(static_cast<float>(zoom));
    view.editorContentView()->renderVisibleNow();
    const QPixmap picture = window.grab();
    if (!picture.save(QString::fromStdString(output.string()), "PNG")) {
        std::fprintf(stderr, "quillomat: cannot write '%s'\n", output.c_str());
        return 1;
    }
    return 0;
}

} // namespace kr
