/*
 * Builds, for each test, a phone-sized editor screen inside a navigation stack whose path root is
 * a fresh temporary folder, so every file a test writes lands in that folder's documents folder.
 * Tests call open() to write a file and wait until the screen reports it loaded, then reach the
 * editor's content view and model through content() and model(). makeScreen can rebuild the screen
 * mid-test at another size, form factor or theme, and TearDown drops the stack before it clears
 * the root.
 */
#pragma once

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "foundation/KRPaths.h"
#include "screens/KREditorScreen.h"
#include "screens/KRNavigationStack.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace kr::test {

// An editor screen in a navigation stack, shown, with files written into a temporary documents folder.
class KREditorScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        KRPaths::setRoot(root.path().toStdString());
        makeScreen(QSize(390, 760), false);
    }
    void TearDown() override {
        // The stack goes first, while the root still points at the temporary folder.
        stack.reset();
        KRPaths::setRoot({});
    }

    void makeScreen(QSize size, bool tablet, const std::optional<std::string>& theme = std::nullopt) {
        // Resetting before building the new stack means the old screen is gone before a new one
        // exists.
        stack.reset();
        stack = std::make_unique<KRNavigationStack>();
        screen = new KREditorScreen(tablet, theme, false);
        stack->push(screen);
        stack->resize(size);
        stack->show();
        // The stack is made the active window so that keyboard focus given in tests can take hold.
        QApplication::setActiveWindow(stack.get());
        QCoreApplication::processEvents();
    }

    std::filesystem::path writeFile(const std::string& name, const std::string& text) {
        const std::filesystem::path folder = KRPaths::documentsFolder();
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / name;
        // Binary mode writes the text byte for byte, with no newline translation.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Opens a new file with text and waits until the editor shows it.
    void open(const std::string& name, const std::string& text) {
        // The spy is attached before openFile so that a load which ends at once is still seen; the
        // wait gives up after ten seconds.
        QSignalSpy loaded(screen, &KREditorScreen::fileLoaded);
        screen->openFile(writeFile(name, text));
        ASSERT_TRUE(loaded.wait(10000)) << "the file did not open";
        // The text is drawn at once, so tests and pictures see the visible text without waiting
        // for a paint.
        content()->renderVisibleNow();
        QCoreApplication::processEvents();
    }

    KRCodeEditorContentView* content() { return screen->editorView().editorContentView(); }
    KRCodeEditorContentModel& model() { return content()->model(); }

    QTemporaryDir root;
    std::unique_ptr<KRNavigationStack> stack;
    KREditorScreen* screen = nullptr;
};

} // namespace kr::test
