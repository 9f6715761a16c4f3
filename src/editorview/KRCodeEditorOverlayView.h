#pragma once

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace kr {

// A short message over the editor (zoom percentage, top and bottom, hints): white bold text on a dark
// rounded background, shown for messageDisplayInterval and then faded out. One shared instance serves all
// messages; it ignores the mouse and touches.
class KRCodeEditorOverlayView : public QWidget {
    Q_OBJECT
public:
    enum class Alignment { top = 0, centre = 1, bottom = 2 };

    static KRCodeEditorOverlayView* sharedTemporaryOverlay();
    // Shows text in view, centred at a point (view coordinates) or in the view's middle.
    static void displayTemporaryOverlayInView(QWidget* view, const QString& text,
                                              std::optional<QPointF> centre = std::nullopt);
    static void displayTemporaryOverlayInView(QWidget* view, const QString& text, Alignment alignment);

    QString text() const { return text_; }
    void setText(const QString& text);
    bool isShowing() const { return isVisible(); }
    void hideAnimated(bool animated);
    void setMessageDisplayInterval(int milliseconds) { interval_ = milliseconds; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KRCodeEditorOverlayView();
    void displayTemporarilyInView(QWidget* view);
    QSize suggestedSize() const;

    QString text_;
    QFont font_;
    int interval_ = 1500;
    QTimer timer_;
};

} // namespace kr
