/*
 * Test fixture that gives each test a fresh application window and lifecycle over an emptied
 * documents folder. SetUp wipes the documents and Recovery folders and forgets the LastFile and
 * getting-started settings before building the window, so no earlier run leaks in. makeWindow can
 * be called again mid-test to stand for a relaunch. The lifecycle's question callback records each
 * message in questions and returns answer, so a test scripts the user's reply in advance.
 */
#pragma once

#include "KRAppTestSupport.h"
#include "app/KRApplicationLifecycle.h"
#include "app/KRApplicationWindow.h"
#include "app/KRGettingStartedFile.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KREditorScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kr::test {

namespace fs = std::filesystem;

// A phone window (or a tablet one, made again by makeWindow(true)) with its lifecycle over an empty
// documents folder; questions are recorded and answered with `answer`.
class KRAppWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code error;
        // The error code swallows failures such as a folder that does not exist yet.
        fs::remove_all(KRPaths::documentsFolder(), error);
        fs::remove_all(KRPaths::applicationSupportFolder() / "Recovery", error);
        fs::create_directories(KRPaths::documentsFolder());
        (void)KRSettingsStore::standard().removeObject("LastFile");
        (void)KRSettingsStore::standard().removeObject(KRGettingStartedFile::kSettingKey);
        makeWindow();
    }

    void TearDown() override {
        // The lifecycle goes first because it was built holding a reference to *window.
        lifecycle.reset();
        window.reset();
    }

    void makeWindow(bool tablet = false) {
        // Same order as TearDown: dropping the window first would leave the old lifecycle
        // referring to a destroyed window.
        lifecycle.reset();
        window.reset();
        window = std::make_unique<KRApplicationWindow>(tablet, std::nullopt, false,
                                                       tablet ? QSize(1024, 768) : QSize(390, 700));
        lifecycle =
            std::make_unique<KRApplicationLifecycle>(*window, [this](const QString&, const QString& message) {
                questions.push_back(message);
                return answer;
            });
        window->show();
    }

    KREditorScreen& editor() { return window->editorScreen(); }
    KRCodeEditorContentModel& model() { return editor().editorView().editorContentView()->model(); }

    // The path of the file open in the editor once its open has completed, or empty.
    fs::path openFilePath() {
        KRDocumentSession& session = editor().session();
        // Empty while an open is still in progress, so a non-empty answer means the open has
        // completed.
        return session.opening() || !session.currentFile() ? fs::path()
                                                           : session.currentFile()->completeFilePath();
    }

    void openAndWait(const fs::path& path) {
        window->openFile(path);
        // A failing fatal assertion here only returns from this helper; the calling test carries
        // on.
        ASSERT_TRUE(waitUntil([&] { return openFilePath() == path; })) << path;
    }

    std::unique_ptr<KRApplicationWindow> window;
    std::unique_ptr<KRApplicationLifecycle> lifecycle;
    std::vector<QString> questions;
    // Defaults to true, so every question is answered yes unless a test changes it first.
    bool answer = true;
};

} // namespace kr::test
