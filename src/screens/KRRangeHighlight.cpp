/*
 * Flashes a band over where a jump landed in an editor. highlightRange scrolls the editor to the
 * range, reuses or creates the one highlight widget that is a direct child of the content view,
 * and calls flash. flash fades the band in to 0.8 opacity, runs the pop and starts the removal
 * timer, whose timeout fades it back to 0. The fade's end then hides the widget. While the widget
 * is visible, layout and scroll changes call place again, so the band follows the text.
 */
#include "screens/KRRangeHighlight.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kr {

namespace {

// highlightRange finds an existing highlight by this name, which keeps one widget per content
// view.
constexpr char kObjectName[] = "rangeHighlight";
constexpr int kPopMilliseconds = 500;
constexpr int kShownMilliseconds = 700;
// The same duration serves both the fade in and the fade out.
constexpr int kFadeMilliseconds = 200;
// Room around the band, so the pop can grow it without clipping.
constexpr double kPopRoom = 0.1;

} // namespace

KRRangeHighlight::KRRangeHighlight(KRCodeEditorContentView* content) : QWidget(content), content_(content) {
    setObjectName(kObjectName);
    // Clicks pass through to the editor underneath, so the flash never blocks editing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    fade_.setDuration(kFadeMilliseconds);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    // Only a fade that ended at zero hides the widget; a fade-in that ends at 0.8 leaves it shown.
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        if (opacity_ <= 0) hide();
    });
    pop_.setDuration(kPopMilliseconds);
    pop_.setEasingCurve(QEasingCurve::OutCubic);
    // The scale rises to 1.15 at half time, dips to 0.97 and settles at 1. At 1.15 a band 100 px
    // wide grows 7.5 px per side, inside the 12 px of room that place leaves.
    pop_.setKeyValueAt(0, 1.0);
    pop_.setKeyValueAt(0.5, 1.15);
    pop_.setKeyValueAt(0.9, 0.97);
    pop_.setKeyValueAt(1, 1.0);
    connect(&pop_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        popScale_ = value.toDouble();
        update();
    });
    removal_.setSingleShot(true);
    removal_.setInterval(kShownMilliseconds);
    connect(&removal_, &QTimer::timeout, this, [this] {
        fade_.stop();
        // The fade starts from the current opacity, so it never jumps, even if the fade-in has not
        // finished.
        fade_.setStartValue(opacity_);
        fade_.setEndValue(0.0);
        fade_.start();
    });
    const auto follow = [this] {
        // A hidden highlight is not moved; the next flash places it anyway.
        if (isVisible()) place();
    };
    connect(content_, &KRCodeEditorContentView::layoutDidChange, this, follow);
    connect(content_, &KRCodeEditorContentView::contentOffsetDidChange, this, follow);
}

KRRangeHighlight* KRRangeHighlight::highlightRange(KRCodeEditorView& editor, KRRange range) {
    KRCodeEditorContentView* content = editor.editorContentView();
    const KRRect first = content->model().geometry().firstRectForRange(range);
    const float scale = content->scale();
    // Scrolled into view with a line of room above and below, so the band is not pressed to an edge.
    const QRectF inView(first.x * scale, first.y * scale, std::max(first.width, 1.0f) * scale,
                        first.height * scale);
    editor.scrollRectToVisible(inView.adjusted(0, -inView.height(), 0, inView.height()), true);
    auto* highlight = content->findChild<KRRangeHighlight*>(kObjectName, Qt::FindDirectChildrenOnly);
    // The widget is created once per content view and then moved by each later jump.
    if (!highlight) highlight = new KRRangeHighlight(content);
    highlight->flash(range);
    return highlight;
}

QRectF KRRangeHighlight::bandFor(KRCodeEditorContentView& content, KRRange range) {
    const KRRect first = content.model().geometry().firstRectForRange(range);
    const float scale = content.scale();
    const QRectF inContent(first.x, first.y, std::max(first.width, 1.0f), first.height);
    // Both corners go through the content view's mapping, so scroll offset and scale are applied.
    // Then the band widens by 4.5 × scale on each side and shrinks by 0.5 × scale at top and
    // bottom; at scale 2 that is 9 px wider per side and 1 px shorter at each edge.
    return QRectF(content.widgetPointForContentPoint(inContent.topLeft()),
                  content.widgetPointForContentPoint(inContent.bottomRight()))
        .adjusted(-4.5 * scale, 0.5 * scale, 4.5 * scale, -0.5 * scale);
}

void KRRangeHighlight::flash(KRRange range) {
    range_ = range;
    place();
    show();
    raise();
    // The earlier flash's timer is stopped first; otherwise it could fade out this new flash
    // early.
    removal_.stop();
    fade_.stop();
    fade_.setStartValue(opacity_);
    // Fading from the current opacity lets a repeated jump brighten a band that is already
    // showing, instead of blinking it off.
    fade_.setEndValue(0.8);
    fade_.start();
    pop_.stop();
    pop_.start();
    removal_.start();
}

void KRRangeHighlight::place() {
    // An edit may have left the range beyond the text: the flash has nothing to show then.
    if (range_.end() >= content_->model().textLength()) {
        hide();
        return;
    }
    const QRectF band = bandFor(*content_, range_);
    // A band 100 × 20 gets 12 px of room at each side and 4 px above and below.
    const double roomX = kPopRoom * band.width() + 2, roomY = kPopRoom * band.height() + 2;
    const QRect area = band.adjusted(-roomX, -roomY, roomX, roomY).toAlignedRect();
    // The band is kept relative to this widget; bandRect adds pos() back to it.
    band_ = band.translated(-area.topLeft());
    setGeometry(area);
}

void KRRangeHighlight::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(opacity_);
    const QRectF band = band_;
    // Scaling about the band's centre makes the pop grow and shrink evenly on all sides.
    painter.translate(band.center());
    painter.scale(popScale_, popScale_);
    painter.translate(-band.center());
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.9f, 0.0f));
    gradient.setColorAt(1, QColor::fromRgbF(1.0f, 0.6f, 0.0f));
    QPainterPath path;
    // The corner radius and the border width follow the editor's scale.
    const double radius = 6.0 * content_->scale();
    path.addRoundedRect(band, radius, radius);
    painter.fillPath(path, gradient);
    painter.strokePath(path, QPen(Qt::white, content_->scale()));
}

} // namespace kr
