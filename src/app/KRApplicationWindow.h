#pragma once

#include <QSize>
#include <QWidget>

#include <optional>
#include <string>

namespace kr {

class KREditorScreen;
class KRNavigationStack;

// The program's one window: a navigation stack of screens with the editor screen in it. Closing the window
// (or Ctrl+Q) closes the editor screen first, which saves; when that cannot save, the window stays.
class KRApplicationWindow : public QWidget {
    Q_OBJECT
public:
    // tablet: none chooses by the window's width.
    KRApplicationWindow(std::optional<bool> tablet, const std::optional<std::string>& themeName,
                        bool askQuestions, QSize size);
    ~KRApplicationWindow() override;

    KRNavigationStack& navigationStack() { return *stack_; }
    KREditorScreen& editorScreen() { return *editorScreen_; }
    bool isTablet() const { return tablet_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    KRNavigationStack* stack_;
    KREditorScreen* editorScreen_;
    bool tablet_;
};

} // namespace kr
