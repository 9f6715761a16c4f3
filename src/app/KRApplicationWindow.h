#pragma once

#include <QSize>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

namespace kr {

class KREditorScreen;
class KRNavigationStack;

// The program's one window: a navigation stack of screens with the editor screen in it. Closing the window
// (or Ctrl+Q) closes the screens above the editor and saves the open file, which stays the last file;
// when it cannot be saved, the window stays.
class KRApplicationWindow : public QWidget {
    Q_OBJECT
public:
    // tablet: none chooses by the window's width.
    KRApplicationWindow(std::optional<bool> tablet, const std::optional<std::string>& themeName,
                        bool askQuestions, QSize size);
    ~KRApplicationWindow() override;

    // Opens a file in the editor screen and shows it.
    void openFile(const std::filesystem::path& file);
    // Reopens the file recorded as the last one; false when there is none.
    bool openLastFile();

    KRNavigationStack& navigationStack() { return *stack_; }
    KREditorScreen& editorScreen() { return *editorScreen_; }
    bool isTablet() const { return tablet_; }
    // False for screenshots and tests: nothing waits for the user.
    bool asksQuestions() const { return askQuestions_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    KRNavigationStack* stack_;
    KREditorScreen* editorScreen_;
    bool askQuestions_;
    bool tablet_;
};

} // namespace kr
