#pragma once

#include "editing/KRCodeEditorTextRange.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace kr {

class KRCodeEditorContentView;

// The tablet's navigation wheel: a disc over the editor with four arrows that move the caret (or the
// selection's chosen end) one step and repeat while held, a start and an end button that grow the selection
// from either side, a close button and a handle that drags the wheel elsewhere. Its place is kept in the
// settings as fractions of the editor's size, and it hides while the editor has lost the keyboard focus.
// Drawn in code, so it is sharp at every scale.
class KRCodeEditorNavigationWheel : public QWidget {
    Q_OBJECT
public:
    enum class Button { none, up, down, left, right, selectionStart, selectionEnd, close, move };

    // The settings keys: where the wheel was moved to, the older key read when that is absent, whether it
    // was hidden by a loss of focus, and whether its selection buttons say what they did.
    static constexpr const char* kPositionKey = "NavigationWheelPosition";
    static constexpr const char* kLastPositionKey = "NavigationWheelLastPosition";
    static constexpr const char* kHiddenByFocusLossKey = "NavigationWheelDidHideWhenResigningFirstResponder";
    static constexpr const char* kShowHintsKey = "NavigationWheelShowHints";
    static constexpr int kSize = 200;
    // The first repeat of a held arrow, then the pace of the repeats.
    static constexpr int kFirstRepeatMilliseconds = 500;
    static constexpr int kRepeatMilliseconds = 88;

    // parent is the widget the wheel floats over; editor is the view it drives.
    KRCodeEditorNavigationWheel(KRCodeEditorContentView& editor, QWidget* parent);

    // Shows the wheel at its kept place and remembers it as shown.
    void showWheel();
    void hideWheel();
    // Placed again after the parent changed size.
    void place();

    // What a tap on each button does (tests and the key handling call these too).
    void moveCursorInDirection(KRTextDirection direction);
    void pressSelectionStart();
    void pressSelectionEnd();
    bool isSelectionStartSelected() const { return startSelected_; }
    bool isSelectionEndSelected() const { return endSelected_; }
    // Which end the buttons show as chosen, after every change of the selection.
    void refreshButtonState();

    // The button under a point of the wheel, and the rectangle of a button.
    Button buttonAt(QPointF point) const;
    static QRectF buttonRect(Button button);

    // Where the wheel may be, in its parent: the text's area, left of and above the scroll bars.
    QRect bounds() const;
    // The wheel's centre as fractions of that area's size, with the edges' snapping.
    QPointF positionFraction() const;
    static std::optional<QPointF> parsePoint(const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repeatArrow();
    void stopRepeating();
    void savePosition();
    void showHint(const char* key);
    void selectButtons(bool start, bool end);

    KRCodeEditorContentView& editor_;
    QTimer repeat_;
    Button pressed_ = Button::none;
    QPointF dragOffset_;
    bool startSelected_ = false;
    bool endSelected_ = false;
};

} // namespace kr
