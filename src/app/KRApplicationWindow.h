#pragma once

#include <QSize>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

namespace kr {

class KREditorScreen;
class KRFileBrowserScreen;
class KRNavigationStack;

// The program's one window. The file browser of the documents folder is the root of the navigation; the one
// editor screen opens what is chosen there. On a phone one screen shows at a time and the editor is pushed
// on top of the browsers (back saves it and returns to them, the file staying open); on a tablet the
// browsers' stack stays beside the editor's. Renaming, moving or deleting the open file in the browser
// saves it first and the editor follows it (or closes it when it is gone). Closing the window (or Ctrl+Q)
// closes the screens above the editor and saves the open file, which stays the last file; when it cannot be
// saved, the window stays.
class KRApplicationWindow : public QWidget {
    Q_OBJECT
public:
    // The width of the browsers beside the editor on a tablet.
    static constexpr int kTabletFilesWidth = 320;

    // tablet: none chooses by the window's width.
    KRApplicationWindow(std::optional<bool> tablet, const std::optional<std::string>& themeName,
                        bool askQuestions, QSize size);
    ~KRApplicationWindow() override;

    // Opens a file in the editor screen and shows the editor (once the open has started).
    void openFile(const std::filesystem::path& file);
    // Reopens the file recorded as the last one, with the browsers of its folders on the way; false when
    // there is none.
    bool openLastFile();
    // Brings the editor screen to the front: on a phone pushed on the browsers (or the screens above it
    // popped), on a tablet the screens above it in its stack popped.
    void showEditor();

    // The stack of the browsers; on a phone also the editor's.
    KRNavigationStack& navigationStack() { return *filesStack_; }
    // The stack the editor is shown in: the browsers' on a phone, its own on a tablet.
    KRNavigationStack& editorStack() { return *editorStack_; }
    KRFileBrowserScreen& fileBrowser() { return *fileBrowser_; }
    KREditorScreen& editorScreen() { return *editorScreen_; }
    bool isTablet() const { return tablet_; }
    // False for screenshots and tests: nothing waits for the user.
    bool asksQuestions() const { return askQuestions_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void editorDidFail();

    KRNavigationStack* filesStack_;
    KRNavigationStack* editorStack_;
    KRFileBrowserScreen* fileBrowser_;
    KREditorScreen* editorScreen_;
    bool askQuestions_;
    bool tablet_;
};

} // namespace kr
