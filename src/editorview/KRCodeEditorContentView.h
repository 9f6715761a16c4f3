#pragma once

#include "document/KRRange.h"
#include "editing/KRAbbreviationService.h"
#include "editing/KRBracketMatcher.h"
#include "editing/KRCodeEditorContentModelObserver.h"
#include "editing/KRCodeEditorSearchResult.h"
#include "editorview/KRCodeEditorKeyboardEvent.h"
#include "editorview/KRCodeEditorScalingView.h"
#include "editorview/KRQtClipboard.h"
#include "editorview/KRQtDelayedCallScheduler.h"
#include "editorview/KRQtLineLayoutService.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

class QMenu;
class QTouchEvent;

namespace kr {

class KRCodeEditorContentModel;
class KRCodeEditorLoupe;
class KRSyntaxNode;
class KRSyntaxTheme;
class KRCodeEditorView;
class KRQtFontSystem;
class KRTouchGestureTracker;

// The editor view on Qt: a thin shell over the toolkit-free KRCodeEditorContentModel. It draws the model's
// text in tiles, shows the caret, selection handles, magnifier and edit menu, and turns keys, the input
// method, the mouse and touches into calls of the model. What a key, a tap or a paste does to the text is
// decided by the model.
class KRCodeEditorContentView : public KRCodeEditorScalingView,
                                private KRCodeEditorContentModelObserver,
                                public KRCodeEditorKeyboardDelegate {
    Q_OBJECT
public:
    // The faces of each font choice (normal, italic, bold, bold italic; empty: none).
    static constexpr int kFontChoiceCount = 6;

    // tablet chooses the margins, tiles and aids of a tablet-class device.
    KRCodeEditorContentView(std::shared_ptr<KRSyntaxTheme> theme, bool tablet, QWidget* parent = nullptr);
    ~KRCodeEditorContentView() override;

    using KRCodeEditorScalingView::setNeedsDisplay;

    KRCodeEditorContentModel& model() { return *model_; }
    bool isTablet() const { return tablet_; }
    void setScrollContainer(KRCodeEditorView* container) { container_ = container; }
    KRCodeEditorView* scrollContainer() const { return container_; }

    void loadString(std::u16string_view text, KRSyntaxNode* syntaxNode);
    // As loadString, the document keeping text's own buffer (see KRCodeEditorContentModel::adoptString).
    void adoptString(std::u16string&& text, KRSyntaxNode* syntaxNode);
    void setTheme(std::shared_ptr<KRSyntaxTheme> theme);
    // A font choice 0 … 5 at a size: the theme gets the choice's faces, the cell is measured again and the
    // zoom returns to 100 %.
    void setFont(int choice, float size);
    int fontChoice() const { return fontChoice_; }
    float fontSize() const { return fontSize_; }
    // The face asked for by a font choice ("DejaVuSansMono"); empty outside 0 … 5.
    static std::string_view fontFaceName(int choice);
    void setShowLineNumbers(bool show);
    void setShowTabCharacter(bool show);
    bool showTabCharacter() const { return showTabCharacter_; }
    void setShowInvisibleCharacters(bool show) {
        showInvisibles_ = show;
        setNeedsDisplay();
    }
    bool showInvisibleCharacters() const { return showInvisibles_; }
    // Line wrapping: at the view's width, or at a column (10 … 1000); wrapped lines indented or not.
    void setAdjustWordWrapLineLengthToFitWidth(bool adjust);
    void setWordWrapLineLength(uint32_t length);
    void setIndentWrappedLines(bool indent);
    // What the input method is asked for: corrections, and capitals at the starts of sentences.
    void setAutoCorrection(bool on);
    bool autoCorrection() const { return autoCorrection_; }
    void setAutoCapitalization(bool on);
    bool autoCapitalization() const { return autoCapitalization_; }
    // Both ends of the bracket pair at the caret get a box.
    void setShowMatchingBrackets(bool show);
    std::optional<KRBracketPair> matchingBrackets() const;
    void setHighlightCurrentLine(bool highlight) {
        highlightCurrentLine_ = highlight;
        setNeedsDisplay();
    }
    // Scale 0.25 … 2: the tiles are redrawn sharp at it.
    void applyScale(float scale);

    // Called by the scroll container.
    void scrollViewFrameWidthChanged(float width);
    QSize canvasSizeInViewSpace() const;

    // Highlights every line down to the last visible one, on this thread.
    void highlightVisibleLines();
    // Lays out every visible line and draws every tile now (screenshots, tests).
    void renderVisibleNow();

    // Draws the content meeting clip (content coordinates); the caret when drawCaret; a search result to
    // emphasise. Used by the tiles, the magnifier and previews. Answers whether a line height changed.
    bool drawWithClipRect(QPainter& painter, const QRectF& clip, bool drawCaret,
                          const KRCodeEditorSearchResult* searchResult, const std::atomic<bool>* cancelled);

    // Hardware-key bindings that come before every widget (through KRCodeEditorApplication).
    bool handleKeyDown(const KRCodeEditorKeyboardEvent& event) override;
    bool handleKeyUp(const KRCodeEditorKeyboardEvent& event) override;

    // Touch gestures, also called by tests with content points.
    void handleSingleTapWithLocation(QPointF contentPoint);
    void handleDoubleTapWithLocation(QPointF contentPoint);
    // Selects the line at a content point's height, without its line feed.
    void selectLineAt(QPointF contentPoint);
    void tapAndDragBegan(QPointF contentPoint);
    void tapAndDragMoved(QPointF contentPoint);
    void tapAndDragEnded();
    void longPressAt(QPointF contentPoint, bool ended);
    void swipe(int touches, bool right);
    void showScope();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // What is shown above the tiles.
    bool caretVisible() const { return caretShown_; }
    bool handlesVisible() const;
    QRectF caretRectInWidget() const;
    QRectF handleRectInWidget(bool endHandle) const;
    KRCodeEditorLoupe* loupe() const { return loupe_; }
    // The keyboard is up while the view has the focus and its text can be edited.
    bool keyboardShowing() const;
    std::optional<KRRange> markedRange() const;

    // Messages shown over the editor for a moment (zoom, top and bottom, hints).
    void showOverlayMessage(const QString& text, std::optional<QPointF> centre = std::nullopt);

    // The theme's background (the scroll indicators take their shade from it).
    QColor backgroundColor() const override;

signals:
    void selectionDidChange();
    void contentDidChangeSignal();
    // Line places may have moved: heights measured, text edited, the width or scale changed.
    void layoutDidChange();

protected:
    void drawScaledContent(QPainter& painter, const QRectF& clip,
                           const std::atomic<bool>& cancelled) override;
    void paintBackground(QPainter& painter, const QRect& rect) override;
    // The line numbers' and their separator's colour.
    QColor gutterColor() const;
    void paintOverTiles(QPainter& painter) override;

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The bounds and line numbers of a text just loaded.
    void didLoadString();
    // Observer of the model.
    void contentDidChange(const KRCodeEditorChange& change) override;
    void setNeedsDisplay(const KRRedrawRequest& request) override;
    void setNeedsLayout() override;
    void canvasSizeDidChange(KRSize size) override;
    void linesDidHighlight(std::span<const KRLineSpan> lines) override;
    void scrollSelectionToVisible(bool animated) override;
    void stopCaretBlinking() override;
    void codeEditorContentViewSelectionDidChange() override;
    void selectionWillChange() override;
    void selectionDidChangeNotice();
    void updateMatchingBrackets();

    void updateBounds();
    // After a change of the wrapping: lines are laid out again at their new heights.
    void wrappingDidChange();
    void layoutOverlays();
    void restartCaretBlinking();
    void showEditMenuIfWanted();
    QRectF redrawRectInViewSpace(const KRRedrawRequest& request);
    // Moves the active end of the selection to offset (keeping the other end) or the caret to it.
    void moveSelectionEnd(uint32_t offset, bool extend);
    uint32_t contentOffsetForWidgetPoint(QPointF point) const;
    bool touchEvent(QTouchEvent* event);
    void zoomBy(float factor, QPointF widgetCentre);

    KRQtFontSystem& fonts_;
    KRQtLineLayoutService layoutService_;
    KRQtDelayedCallScheduler scheduler_;
    KRQtClipboard clipboard_;
    KRNoAbbreviationService abbreviations_;
    std::unique_ptr<KRCodeEditorContentModel> model_;
    KRCodeEditorView* container_ = nullptr;
    const bool tablet_;

    int fontChoice_ = 0;
    float fontSize_ = 12;
    bool showTabCharacter_ = false;
    bool showInvisibles_ = false;
    bool autoCorrection_ = false;
    bool autoCapitalization_ = false;
    bool highlightCurrentLine_ = true;
    bool showMatchingBrackets_ = true;
    mutable std::mutex bracketsMutex_; // the pair is read by drawing threads
    std::optional<KRBracketPair> brackets_;
    bool touchInput_ = false; // the last selection came from a touch: handles and the menu show

    QTimer caretTimer_;
    bool caretOn_ = true;
    bool caretShown_ = false;
    QTimer heightCorrectionTimer_;
    std::atomic<bool> heightsChanged_{false};
    std::atomic<bool> focused_{false}; // read by drawing threads

    // Mouse selection: the anchor a drag extends from.
    std::optional<uint32_t> mouseAnchor_;
    std::optional<KRRange> wordAnchor_;
    std::optional<KRRange> tapAndDragStartRange_;
    std::unique_ptr<KRTouchGestureTracker> touches_;
    KRCodeEditorLoupe* loupe_ = nullptr; // a child: the view owns it
    QPointer<QMenu> editMenu_;
    std::optional<int> draggedHandle_; // 0 start, 1 end
};

} // namespace kr
