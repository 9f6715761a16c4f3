/*
 * A Qt view that shows and edits a document through KRCodeEditorContentModel. It builds the model
 * with its own layout service, scheduler and clipboard, observes it, and turns the model's change,
 * highlight and selection reports into redraw requests for the tiles of KRCodeEditorScalingView.
 * Font and wrapping changes first cancel background tile drawing, then reset the theme's fonts and
 * the layout caches and recompute bounds before redrawing. The view also paints the caret, the
 * selection handles and the gutter separator over the tiles. It holds the matched bracket pair
 * under a mutex and is a keyboard delegate of the application for its whole lifetime.
 */
#include "editorview/KRCodeEditorContentView.h"

#include "editing/KRCodeEditorContentModel.h"

#include "document/KRHeightTree.h"
#include "document/KRTextDocument.h"
#include "editorview/KRCodeEditorApplication.h"
#include "editorview/KRCodeEditorLoupe.h"
#include "editorview/KRCodeEditorOverlayView.h"
#include "editorview/KRCodeEditorView.h"
#include "editorview/KRQtColor.h"
#include "editorview/KRQtFontSystem.h"
#include "editorview/KRTouchGestureTracker.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxTheme.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QResizeEvent>

#include <array>
#include <cmath>

namespace kr {

namespace {

using Faces = std::array<const char*, 4>;
// The faces of each font choice: normal, italic, bold, bold italic (none: made from the normal face).
constexpr std::array<Faces, KRCodeEditorContentView::kFontChoiceCount> kFontFaces{{
    {"DejaVuSansMono", "DejaVuSansMono-Oblique", "DejaVuSansMono-Bold", "DejaVuSansMono-BoldOblique"},
    {"CourierNewPSMT", "CourierNewPS-ItalicMT", "CourierNewPS-BoldMT", "CourierNewPS-BoldItalicMT"},
    {"LuxiMono", "LuxiMono-Oblique", "LuxiMono-Bold", "LuxiMono-BoldOblique"},
    {"Monofur", nullptr, nullptr, nullptr},
    {"Inconsolata", nullptr, "Inconsolata-Bold", nullptr},
    {"SourceCodePro-Regular", nullptr, "SourceCodePro-Bold", nullptr},
}};

// Turns a table entry into the optional face name the theme's setter takes.
std::optional<std::string> face(const char* name) {
    return name ? std::optional<std::string>(name) : std::nullopt;
}

} // namespace

KRCodeEditorContentView::KRCodeEditorContentView(std::shared_ptr<KRSyntaxTheme> theme, bool tablet,
                                                 QWidget* parent)
    : KRCodeEditorScalingView(parent), fonts_(KRQtFontSystem::shared()), layoutService_(fonts_),
      scheduler_(this), tablet_(tablet), touches_(std::make_unique<KRTouchGestureTracker>()) {
    // Tablets use wider tiles; both sizes are 128 pixels tall.
    setTileSize(tablet ? QSize(1034, 128) : QSize(490, 128));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAttribute(Qt::WA_AcceptTouchEvents, true);
    setMouseTracking(false);
    setCursor(Qt::IBeamCursor);

    // The theme needs its fonts and cell before the model reads them.
    if (theme) {
        // Starts with the first font choice at fontSize_; setFont can change both later.
        const Faces& faces = kFontFaces[0];
        theme->setNormalFontName(fonts_, face(faces[0]), face(faces[1]), face(faces[2]), face(faces[3]),
                                 fontSize_);
        const KRSize cell = theme->measureCharacterSize(fonts_);
        // The cell is measured after the fonts are set because it depends on them, and the layout
        // service gets both together.
        if (theme->normalFont()) layoutService_.setNormalFont(*theme->normalFont(), cell);
    }
    model_ = std::make_unique<KRCodeEditorContentModel>(
        KRCodeEditorServices{layoutService_, scheduler_, clipboard_, &abbreviations_, nullptr, nullptr},
        theme);
    // From here on the model's change, highlight and selection reports reach this view; the
    // destructor undoes this.
    model_->setObserver(this);
    KRCodeEditorGeometry& geometry = model_->geometry();
    if (tablet_)
        geometry.setEdgeInsets(KRCodeEditorGeometry::kTabletInsets, KRCodeEditorGeometry::kTabletMinHeight);
    else
        geometry.setEdgeInsets(KRCodeEditorGeometry::kPhoneInsets, KRCodeEditorGeometry::kPhoneMinHeight);

    caretTimer_.setInterval(500);
    // Each tick flips the caret and repaints only its rect grown by 2 pixels per side, which
    // covers the half-pixel widening paintOverTiles adds.
    connect(&caretTimer_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        update(caretRectInWidget().toAlignedRect().adjusted(-2, -2, 2, 2));
    });
    // Heights measured while drawing are handed over once per burst of tiles.
    heightCorrectionTimer_.setSingleShot(true);
    heightCorrectionTimer_.setInterval(0);
    connect(&heightCorrectionTimer_, &QTimer::timeout, this, [this] {
        // exchange reads and clears the flag in one step, so a height change reported after it is
        // kept for the next run.
        if (!heightsChanged_.exchange(false)) return;
        updateBounds();
        update();
    });

    if (KRCodeEditorApplication* application = KRCodeEditorApplication::instance())
        application->addKeyboardDelegate(this);
}

// Leaving the delegate set first means no key event reaches the view while it is being torn down.
KRCodeEditorContentView::~KRCodeEditorContentView() {
    if (KRCodeEditorApplication* application = KRCodeEditorApplication::instance())
        application->removeKeyboardDelegate(this);
    // Tiles read the model: stop them before it goes.
    cancelBackgroundDrawing();
    // With no observer, reports the model makes during teardown no longer call into this view.
    model_->setObserver(nullptr);
    model_->cancelBackgroundHighlighting();
}

void KRCodeEditorContentView::loadString(std::u16string_view text, KRSyntaxNode* syntaxNode) {
    // Background tiles read the model's text, so they are stopped before it is replaced.
    cancelBackgroundDrawing();
    model_->loadString(text, syntaxNode);
    didLoadString();
}

void KRCodeEditorContentView::adoptString(std::u16string&& text, KRSyntaxNode* syntaxNode) {
    cancelBackgroundDrawing();
    model_->adoptString(std::move(text), syntaxNode);
    didLoadString();
}

void KRCodeEditorContentView::didLoadString() {
    model_->geometry().updateLineNumberDisplay();
    updateBounds();
    setNeedsDisplay();
}

void KRCodeEditorContentView::setTheme(std::shared_ptr<KRSyntaxTheme> theme) {
    // A null theme or the current one changes nothing. Otherwise, reapplying the stored font
    // choice rebuilds fonts and metrics for the new theme.
    if (!theme || theme == model_->theme()) return;
    cancelBackgroundDrawing();
    model_->setTheme(theme);
    setFont(fontChoice_, fontSize_);
    update();
}

void KRCodeEditorContentView::setFont(int choice, float size) {
    fontChoice_ = choice;
    fontSize_ = size;
    const std::shared_ptr<KRSyntaxTheme>& theme = model_->theme();
    // fontChoice_ and fontSize_ are stored even when rejected here, so a later setTheme tries them
    // again.
    if (!theme || choice < 0 || choice >= kFontChoiceCount) return;
    if (container_) container_->adjustScaleTo(1);
    cancelBackgroundDrawing();
    const Faces& faces = kFontFaces[static_cast<size_t>(choice)];
    theme->setNormalFontName(fonts_, face(faces[0]), face(faces[1]), face(faces[2]), face(faces[3]), size);
    // The scope tree's cached attributed strings carry the old font, so they are cleared.
    if (KRDocumentHighlighter* highlighter = model_->highlighter())
        highlighter->scopeTree().clearAttributedStringAttributes();
    const KRSize cell = theme->measureCharacterSize(fonts_);
    if (theme->normalFont()) layoutService_.setNormalFont(*theme->normalFont(), cell);
    // Geometry, default line height and the layout cache must all take the new cell, or lines
    // would keep the old metrics.
    model_->geometry().setCharacterSize(cell);
    model_->heightTree().setDefaultLineHeight(cell.height);
    model_->geometry().layoutCache().clear();
    updateBounds();
    setNeedsDisplay();
    layoutOverlays();
}

std::string_view KRCodeEditorContentView::fontFaceName(int choice) {
    // A choice out of range gives an empty name.
    if (choice < 0 || choice >= kFontChoiceCount) return {};
    return kFontFaces[static_cast<size_t>(choice)][0];
}

void KRCodeEditorContentView::setAdjustWordWrapLineLengthToFitWidth(bool adjust) {
    // Each wrapping setter returns whether the value changed, and only a change re-lays and
    // redraws everything.
    if (model_->geometry().setAdjustWordWrapLineLengthToFitWidth(adjust)) wrappingDidChange();
}

void KRCodeEditorContentView::setWordWrapLineLength(uint32_t length) {
    if (model_->geometry().setWordWrapLineLength(length)) wrappingDidChange();
}

void KRCodeEditorContentView::setIndentWrappedLines(bool indent) {
    if (model_->geometry().setIndentWrappedLines(indent)) wrappingDidChange();
}

void KRCodeEditorContentView::wrappingDidChange() {
    cancelBackgroundDrawing();
    updateBounds();
    setNeedsDisplay();
    layoutOverlays();
}

void KRCodeEditorContentView::setAutoCorrection(bool on) {
    autoCorrection_ = on;
    // The input method re-reads the hints only while this view has focus.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImHints);
}

void KRCodeEditorContentView::setAutoCapitalization(bool on) {
    autoCapitalization_ = on;
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImHints);
}

void KRCodeEditorContentView::setShowLineNumbers(bool show) {
    // Showing or hiding line numbers changes the gutter, so the line number display and the bounds
    // are recomputed.
    if (!model_->geometry().setShowLineNumbers(show)) return;
    model_->geometry().updateLineNumberDisplay();
    updateBounds();
    setNeedsDisplay();
}

void KRCodeEditorContentView::setShowTabCharacter(bool show) {
    if (show == showTabCharacter_) return;
    showTabCharacter_ = show;
    setNeedsDisplay();
}

void KRCodeEditorContentView::applyScale(float scale) {
    model_->geometry().setScale(scale);
    setScale(scale);
    layoutOverlays();
}

QSize KRCodeEditorContentView::canvasSizeInViewSpace() const {
    const KRSize canvas = model_->geometry().canvasSize();
    // Rounded up so the last fractional pixel is covered: 100.2 wide at scale 2 gives 201.
    return QSize(static_cast<int>(std::ceil(canvas.width * scale())),
                 static_cast<int>(std::ceil(canvas.height * scale())));
}

void KRCodeEditorContentView::scrollViewFrameWidthChanged(float width) {
    model_->geometry().setContainerWidth(width);
    updateBounds();
}

void KRCodeEditorContentView::updateBounds() {
    // canvasSizeDidChange runs only when the geometry reports a change; layoutDidChange is emitted
    // on every call.
    if (model_->geometry().updateBounds()) canvasSizeDidChange(model_->geometry().canvasSize());
    emit layoutDidChange();
}

void KRCodeEditorContentView::canvasSizeDidChange(KRSize) {
    if (container_) container_->editorSizeChanged();
    setNeedsDisplay();
}

void KRCodeEditorContentView::highlightVisibleLines() {
    KRDocumentHighlighter* highlighter = model_->highlighter();
    if (!highlighter) return;
    const QRect visible = visibleViewRect();
    // Converts the visible bottom to content y: a bottom row of 799 at scale 2 with a top inset of
    // 10 gives 800 / 2 − 10 = 390.
    float bottom = static_cast<float>(visible.bottom() + 1) / scale() - model_->geometry().edgeInsets().top;
    uint32_t last;
    {
        KRHeightTree& heights = model_->heightTree();
        last = heights.lineIndexAtYOffset(bottom);
    }
    // Turns the zero-based line index into a one-based line number capped at the line count; an
    // empty document gives 0 and returns.
    last = std::min(last + 1, model_->document().lineCount());
    if (last == 0) return;
    const uint32_t first = std::max(1u, highlighter->firstInvalidLine());
    // The highlighter is already valid past the visible bottom, so nothing needs colouring.
    if (first > last) return;
    highlighter->highlightLineWithNumber(last);
    // Lines first … last may have been laid out and drawn without their colours.
    KRCodeEditorLayoutCache& cache = model_->geometry().layoutCache();
    // When at least kCapacity line numbers are stale, the whole cache is cleared instead of
    // removing entries one by one.
    if (last - first >= KRCodeEditorLayoutCache::kCapacity) {
        cache.clear();
    } else {
        for (uint32_t number = first; number <= last; ++number)
            cache.removeCacheEntryForLineAtIndex(number - 1);
    }
    // Redraw requests take zero-based indexes, hence the −1 on both one-based numbers.
    setNeedsDisplay(KRRedrawRequest::lines(KRLineIndex(first - 1), KRLineIndex(last - 1)));
}

void KRCodeEditorContentView::renderVisibleNow() {
    highlightVisibleLines();
    // Lines laid out before the background highlighter's report arrived would be drawn without colours.
    model_->geometry().layoutCache().clear();
    // Drawing measures the lines; a second pass draws with the corrected heights.
    for (int pass = 0; pass < 3; ++pass) {
        setNeedsDisplay();
        drawVisibleTilesNow();
        // Stops once a pass leaves the heights unchanged, after three passes at most.
        if (!heightsChanged_.exchange(false)) break;
        updateBounds();
    }
    layoutOverlays();
}

// --- Observer of the model ---

void KRCodeEditorContentView::contentDidChange(const KRCodeEditorChange& change) {
    if (change.gutterChanged) updateBounds();
    updateBounds();
    setNeedsDisplay(change.redraw);
    // An edit may move or remove the bracket pair at the caret, so it is recomputed.
    updateMatchingBrackets();
    emit contentDidChangeSignal();
}

QRectF KRCodeEditorContentView::redrawRectInViewSpace(const KRRedrawRequest& request) {
    const KRRect rect = model_->geometry().rectForRedraw(request);
    return convertRectToViewSpace(QRectF(rect.x, rect.y, rect.width, rect.height));
}

void KRCodeEditorContentView::setNeedsDisplay(const KRRedrawRequest& request) {
    // A none request draws nothing and everything redraws the whole view; any other kind redraws
    // the geometry's rect for it, converted to view space.
    if (request.kind == KRRedrawRequest::Kind::none) return;
    if (request.kind == KRRedrawRequest::Kind::everything) {
        KRCodeEditorScalingView::setNeedsDisplay();
        return;
    }
    setNeedsDisplayInRect(redrawRectInViewSpace(request));
}

void KRCodeEditorContentView::setNeedsLayout() {
    layoutOverlays();
}

void KRCodeEditorContentView::linesDidHighlight(std::span<const KRLineSpan> lines) {
    for (const KRLineSpan& span : lines) {
        if (span.count == 0) continue;
        setNeedsDisplay(KRRedrawRequest::lines(span.first, KRLineIndex(span.first.value + span.count - 1)));
    }
}

void KRCodeEditorContentView::scrollSelectionToVisible(bool animated) {
    if (!container_) return;
    const KRRange selection = model_->selectedRange();
    // Follows the end of the selection the user moved: the start when it changed, otherwise the
    // end.
    const uint32_t active = model_->startOfSelectionChanged() ? selection.location : selection.end();
    const KRRect caret = model_->geometry().caretRectForCursorIndex(active);
    QRectF rect = convertRectToViewSpace(QRectF(caret.x, caret.y, caret.width, caret.height));
    // On tablets the 50-pixel margin keeps the caret away from the visible edges.
    if (tablet_) rect.adjust(-50, -50, 50, 50);
    container_->scrollRectToVisible(rect, animated);
}

void KRCodeEditorContentView::stopCaretBlinking() {
    caretTimer_.stop();
    caretOn_ = true;
}

void KRCodeEditorContentView::selectionWillChange() {}

void KRCodeEditorContentView::setShowMatchingBrackets(bool show) {
    showMatchingBrackets_ = show;
    updateMatchingBrackets();
}

std::optional<KRBracketPair> KRCodeEditorContentView::matchingBrackets() const {
    std::lock_guard lock(bracketsMutex_);
    return brackets_;
}

void KRCodeEditorContentView::updateMatchingBrackets() {
    const KRRange selection = model_->selectedRange();
    std::optional<KRBracketPair> pair;
    if (showMatchingBrackets_ && selection.length == 0)
        pair = KRBracketMatcher::pairAtCaret(model_->document(), selection.location);
    std::optional<KRBracketPair> old;
    {
        std::lock_guard lock(bracketsMutex_);
        // An unchanged pair causes no redraw, and the lock is released before any redraw is
        // requested.
        if (pair == brackets_) return;
        old = std::exchange(brackets_, pair);
    }
    // Both the old and the new pair are redrawn, each bracket on its own line, so old marks vanish
    // and new ones appear.
    for (const std::optional<KRBracketPair>& marks : {old, pair}) {
        if (!marks) continue;
        for (const uint32_t offset : {marks->open, marks->close}) {
            const KRLineIndex line = model_->physicalLineNumberForLocation(offset);
            setNeedsDisplay(KRRedrawRequest::lines(line, line));
        }
    }
}

void KRCodeEditorContentView::codeEditorContentViewSelectionDidChange() {
    layoutOverlays();
    updateMatchingBrackets();
    emit selectionDidChange();
    // The input method hears of the new cursor and selection only while this view has focus.
    if (QInputMethod* input = QGuiApplication::inputMethod(); input && hasFocus())
        input->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition |
                      Qt::ImAnchorPosition | Qt::ImCurrentSelection);
}

// --- Caret, handles, menu ---

QRectF KRCodeEditorContentView::caretRectInWidget() const {
    const uint32_t location = model_->selectedRange().location;
    const KRRect caret = model_->geometry().caretRectForCursorIndex(location);
    const QPointF origin = widgetPointForContentPoint(QPointF(caret.x, caret.y));
    // At least 2 pixels wide so that a zero-width caret stays visible.
    return QRectF(origin,
                  QSizeF(std::max(2.0, static_cast<double>(caret.width * scale())), caret.height * scale()));
}

bool KRCodeEditorContentView::handlesVisible() const {
    return hasFocus() && touchInput_ && model_->selectedRange().length > 0;
}

QRectF KRCodeEditorContentView::handleRectInWidget(bool endHandle) const {
    const KRRange selection = model_->selectedRange();
    const KRRect caret =
        model_->geometry().caretRectForCursorIndex(endHandle ? selection.end() : selection.location);
    const QPointF top = widgetPointForContentPoint(QPointF(caret.x, caret.y));
    const double height = caret.height * scale();
    // The knob's touch target is 44 logical pixels, centred on the knob below the end or above the start.
    constexpr double target = 44;
    // With a caret top at y 100 and a height of 20, the end knob's target is centred at y 131,
    // spanning 109 to 153.
    const double knobY = endHandle ? top.y() + height + 11 : top.y() - 11;
    return QRectF(top.x() - target / 2, knobY - target / 2, target, target);
}

void KRCodeEditorContentView::restartCaretBlinking() {
    caretOn_ = true;
    caretTimer_.start();
}

void KRCodeEditorContentView::layoutOverlays() {
    // The blinking caret shows only with focus and an empty selection; a non-empty selection gets
    // handles instead.
    const bool shown = hasFocus() && model_->selectedRange().length == 0;
    // Blinking restarts when the caret appears or its timer has stopped; an already blinking caret
    // keeps its phase.
    if (shown && !caretShown_) restartCaretBlinking();
    if (shown && caretShown_ && !caretTimer_.isActive()) restartCaretBlinking();
    if (!shown) caretTimer_.stop();
    caretShown_ = shown;
    update();
}

void KRCodeEditorContentView::paintOverTiles(QPainter& painter) {
    const std::shared_ptr<KRSyntaxTheme>& theme = model_->theme();
    const QColor selection = toQColor(theme ? theme->selectionColor() : std::nullopt, QColor(60, 140, 240));
    painter.save();
    // The caret is painted in the selection colour, widened by half a pixel on each side.
    if (caretShown_ && caretOn_) painter.fillRect(caretRectInWidget().adjusted(-0.5, 0, 0.5, 0), selection);
    if (handlesVisible()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        const KRRange range = model_->selectedRange();
        for (bool end : {false, true}) {
            const KRRect caret =
                model_->geometry().caretRectForCursorIndex(end ? range.end() : range.location);
            const QPointF top = widgetPointForContentPoint(QPointF(caret.x, caret.y));
            const double height = caret.height * scale();
            painter.fillRect(QRectF(top.x() - 1, top.y(), 2, height), selection);
            // Each knob is a circle of radius 8 centred 9 pixels beyond its end of the selection,
            // lit from 3 pixels above its centre.
            const QPointF centre(top.x(), end ? top.y() + height + 9 : top.y() - 9);
            QRadialGradient gradient(centre - QPointF(0, 3), 13);
            gradient.setColorAt(0, selection.lighter(130));
            gradient.setColorAt(1, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
            painter.setBrush(gradient);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawEllipse(centre, 8, 8);
        }
    }
    painter.restore();
}

void KRCodeEditorContentView::showOverlayMessage(const QString& text, std::optional<QPointF> centre) {
    // The overlay appears in the container when there is one, else in this view.
    QWidget* host = container_ ? static_cast<QWidget*>(container_) : this;
    KRCodeEditorOverlayView::displayTemporaryOverlayInView(host, text, centre);
}

void KRCodeEditorContentView::focusInEvent(QFocusEvent* event) {
    KRCodeEditorScalingView::focusInEvent(event);
    focused_ = true;
    layoutOverlays();
}

void KRCodeEditorContentView::focusOutEvent(QFocusEvent* event) {
    KRCodeEditorScalingView::focusOutEvent(event);
    focused_ = false;
    layoutOverlays();
}

void KRCodeEditorContentView::resizeEvent(QResizeEvent* event) {
    KRCodeEditorScalingView::resizeEvent(event);
    // A new size changes the visible area, so the tiles covering it are laid out again.
    tileVisibleRect();
}

bool KRCodeEditorContentView::keyboardShowing() const {
    // True only while the view has focus and the model allows editing.
    return hasFocus() && model_->isEditable();
}

std::optional<KRRange> KRCodeEditorContentView::markedRange() const {
    return model_->markedRange();
}

QColor KRCodeEditorContentView::gutterColor() const {
    const std::shared_ptr<KRSyntaxTheme>& theme = model_->theme();
    return toQColor(theme ? theme->gutterColor() : std::nullopt, QColor(160, 160, 160));
}

QColor KRCodeEditorContentView::backgroundColor() const {
    const std::shared_ptr<KRSyntaxTheme>& theme = model_->theme();
    return toQColor(theme ? theme->backgroundColor() : std::nullopt, Qt::white);
}

void KRCodeEditorContentView::paintBackground(QPainter& painter, const QRect& rect) {
    KRCodeEditorScalingView::paintBackground(painter, rect);
    // The gutter's separator runs the view's whole height, also below a text shorter than the view; the
    // tiles draw the same line over it where they lie.
    const std::optional<float> separator = model_->geometry().gutterSeparatorX();
    if (!separator) return;
    // Adding 0.5 puts the separator on a pixel centre in content space, and the pen width of
    // scale() matches the content's zoom.
    const double x = widgetPointForContentPoint(QPointF(*separator + 0.5, 0)).x();
    painter.save();
    painter.setPen(QPen(gutterColor(), scale()));
    painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom() + 1));
    painter.restore();
}

} // namespace kr
