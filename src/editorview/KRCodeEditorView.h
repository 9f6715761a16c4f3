#pragma once

#include <QAbstractScrollArea>

#include <memory>

namespace kr {

class KRCodeEditorContentView;
class KRCodeEditorNavigationWheel;
class KRCodeEditorScrollIndicator;
class KRSyntaxTheme;

// The scroll and zoom container of the editor view. The editor view is its viewport and shows the part of
// its view-space picture at the scroll position; scroll indicators over its right and bottom edges show
// where that is while it moves (the scroll bars themselves never show). Zooming (pinch, touchpad pinch, Ctrl
// + wheel) runs from 0.25 to 2 times: while a pinch runs, the tiles are shown stretched and the percentage is
// shown; when it ends, the editor view gets the new scale and draws sharp at it. Scales within 10 % of 100 %
// or of the fit-to-width scale snap there.
class KRCodeEditorView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr float kMinimumScale = 0.25f;
    static constexpr float kMaximumScale = 2.0f;

    KRCodeEditorView(std::shared_ptr<KRSyntaxTheme> theme, bool tablet, QWidget* parent = nullptr);
    ~KRCodeEditorView() override;

    KRCodeEditorContentView* editorContentView() const { return content_; }

    // The editor view takes the scale (limited to 0.25 … 2) and the scroll range follows.
    void adjustScaleTo(float scale);
    void editorSizeChanged();
    float fullScreenScale() const;
    float snapZoomScale(float scale) const;
    bool isZooming() const { return zooming_; }

    // A pinch in progress: factor relative to the scale at its start, around a viewport point.
    void pinchTo(float factor, QPointF centre);
    void zoomBy(float factor, QPointF centre);
    void endZooming();

    // Scrolls just enough to show rect (view space); a rect larger than the view shows its top left.
    void scrollRectToVisible(const QRectF& rect, bool animated);
    void scrollBy(QPointF delta);
    // Near the viewport's top or bottom edge while dragging a selection, the text scrolls.
    void autoscrollForWidgetPoint(QPointF point);
    // The top/bottom toggle: at the top it goes to the end, elsewhere to the top, with a message.
    void toggleTopOrBottom();
    // Tablets only: shows the navigation wheel, or hides it when it shows.
    void toggleNavigationWheel();
    KRCodeEditorNavigationWheel* navigationWheel() const { return wheel_; }
    QPoint scrollPosition() const;
    KRCodeEditorScrollIndicator* scrollIndicator(Qt::Orientation orientation) const {
        return orientation == Qt::Vertical ? verticalIndicator_ : horizontalIndicator_;
    }

protected:
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateScrollBars();
    void updateContentOffset();
    void placeIndicators();
    void showZoomPercentage(float scale, QPointF centre);

    KRCodeEditorContentView* content_;
    KRCodeEditorNavigationWheel* wheel_ = nullptr;
    KRCodeEditorScrollIndicator* verticalIndicator_ = nullptr;
    KRCodeEditorScrollIndicator* horizontalIndicator_ = nullptr;
    bool zooming_ = false;
    float pinchStartScale_ = 1;
    float pinchScale_ = 1;
    QPointF pinchCentre_;
    int lastWidth_ = -1;
};

} // namespace kr
