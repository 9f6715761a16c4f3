/*
 * For tests: when QUILLOMAT_TEST_TYPE is set, the first time the editor screen loads a file, that
 * text is sent to the editor's content view as key presses and releases. It then prints "typed" to
 * stdout.
 */
#include "app/KRTestTyping.h"

#include "app/KRApplicationWindow.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "screens/KREditorScreen.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>

namespace kr {

void typeTestTextWhenLoaded(KRApplicationWindow& window) {
    const char* text = std::getenv("QUILLOMAT_TEST_TYPE");
    if (!text) return;
    const QString characters = QString::fromUtf8(text);
    KREditorScreen& screen = window.editorScreen();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(&screen, &KREditorScreen::fileLoaded, &screen, [&screen, characters, connection] {
            // Disconnects through the shared connection, so later loads type nothing.
            QObject::disconnect(*connection);
            QWidget* view = screen.editorView().editorContentView();
            for (const QChar character : characters) {
                // A newline is sent as Return, any other character with its UTF-16 code as key; a
                // character outside the Basic Multilingual Plane arrives as two surrogate events.
                const int key = character == u'\n' ? int(Qt::Key_Return) : int(character.unicode());
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
                QCoreApplication::sendEvent(view, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
                QCoreApplication::sendEvent(view, &release);
            }
            // The flush lets a test reading the output see "typed" at once rather than when the
            // buffer fills.
            std::printf("typed\n");
            std::fflush(stdout);
        });
}

} // namespace kr
