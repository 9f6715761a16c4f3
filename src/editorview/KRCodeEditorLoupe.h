#pragma once

#include <QPointF>
#include <QWidget>

namespace kr {

class KRCodeEditorContentView;

// The magnifier over the editor: a round loupe while a long press moves the caret, a wide lens while a
// selection end is dragged. It shows the editor's own drawing, magnified 1.25 times around the touch point,
// with the caret. Drawn in code.
class KRCodeEditorLoupe : public QWidget {
    Q_OBJECT
public:
    enum class Mode { hidden = 0, loupe = 1, selection = 2 };

    explicit KRCodeEditorLoupe(KRCodeEditorContentView* subject);

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    // Shows the mode centred on a point of the subject view (widget coordinates), above the finger.
    void showAt(Mode mode, QPointF touchPoint);
    QPointF touchPoint() const { return touchPoint_; }
    float magnification() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KRCodeEditorContentView* subject_;
    Mode mode_ = Mode::hidden;
    QPointF touchPoint_;
    float scale_ = 1.25f;
};

} // namespace kr
