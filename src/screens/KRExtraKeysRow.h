#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QToolButton;

namespace kr {

class KRCodeEditorContentView;
class KRSwipeButton;
class KRUndoRedoControl;

// The row of extra keys under the editor, above the on-screen keyboard when one shows: the undo/redo
// control, eight swipe keys with programming punctuation, tab and untab, forward delete and the moves to
// the line's start and end, and a button that hides the keyboard. A key changes the text only while the
// editor has the keyboard, and goes through the editor's text input as typing does (typing rules, undo).
class KRExtraKeysRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 48;
    static constexpr int kKeyHeight = 44;

    KRExtraKeysRow(KRCodeEditorContentView& editor, bool tablet, QWidget* parent = nullptr);

    KRUndoRedoControl* undoRedoControl() const { return undoRedo_; }
    QToolButton* hideKeyboardButton() const { return hideKeyboard_; }
    const std::vector<KRSwipeButton*>& swipeButtons() const { return keys_; }

    // What a key's title does to the editor.
    void keyAction(const QString& title);
    // The editor gives up the keyboard.
    void dismissAction();

    QSize sizeHint() const override { return {320, kRowHeight}; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();
    void refreshIcons();

    KRCodeEditorContentView& editor_;
    const bool tablet_;
    KRUndoRedoControl* undoRedo_;
    std::vector<KRSwipeButton*> keys_;
    QToolButton* hideKeyboard_;
};

} // namespace kr
