/*
 * Gives each test a navigation stack holding a real editor screen that has loaded a file written
 * into a temporary folder. It also gives short paths to the editor view, its content model and
 * that model's text. openFile must run before editor, model or text are used, since editorScreen
 * stays null until then. openFile returns only after fileLoaded arrives, waiting up to 20 seconds,
 * so a test always starts on a loaded document. Each call replaces the stack and makes a new
 * editor screen, so one test can open several files in turn.
 */
#pragma once

#include "document/KRTextDocument.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "screens/KREditorScreen.h"
#include "screens/KRNavigationStack.h"
#include "syntax/KRDocumentHighlighter.h"

#include "KRScreenPictures.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kr::test {

// A navigation stack at phone size holding an editor screen with a real file of a temporary folder.
class KRScreenTestFixture : public ::testing::Test {
protected:
    void openFile(std::string_view text, const std::string& name, QSize size = kPhoneSize,
                  const std::optional<std::string>& theme = std::nullopt) {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QString::fromStdString(name)).toStdString();
        // Binary mode writes the text's bytes unchanged, so line endings and multi-byte characters
        // reach the file as given.
        std::ofstream(path, std::ios::binary) << text;
        stack = std::make_unique<KRNavigationStack>();
        stack->resize(size);
        // The first argument is true once the width reaches KREditorScreen::kPhoneWidthLimit, so
        // the size passed in decides which layout the screen is built for.
        editorScreen = new KREditorScreen(size.width() >= KREditorScreen::kPhoneWidthLimit, theme, false);
        stack->push(editorScreen);
        stack->show();
        // Making the stack the active window lets widgets in it take keyboard focus, which the
        // search tests check on the search field.
        QApplication::setActiveWindow(stack.get());
        // The spy is attached before openFile is called, so a fileLoaded emitted during the call
        // is still counted.
        QSignalSpy loaded(editorScreen, &KREditorScreen::fileLoaded);
        editorScreen->openFile(path);
        ASSERT_TRUE(loaded.wait(20000));
        QCoreApplication::processEvents();
    }

    // Highlights the whole text now, as the background highlighting does in time.
    void highlightEverything() {
        KRCodeEditorContentModel& m = model();
        ASSERT_TRUE(m.highlighter());
        // Background highlighting is cancelled first; the synchronous call below then highlights
        // up to the last line in one go.
        m.cancelBackgroundHighlighting();
        (void)m.highlighter()->highlightLineWithNumber(m.document().lineCount());
    }

    KRCodeEditorView& editor() { return editorScreen->editorView(); }
    KRCodeEditorContentModel& model() { return editor().editorContentView()->model(); }
    std::u16string text() { return model().text(); }

    // Files from every openFile call of one test land in this one folder, so opening under a new
    // name adds a file beside the earlier ones.
    QTemporaryDir folder;
    std::string path;
    std::unique_ptr<KRNavigationStack> stack;
    KREditorScreen* editorScreen = nullptr;
};

} // namespace kr::test
