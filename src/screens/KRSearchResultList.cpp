/*
 * A scrolling list with one row per search result in the editor's model. Every row is kRowHeight
 * high, and its top is its index times that height minus the scroll value. Each row shows a
 * picture that the editor content view draws of the lines around the result. Pictures are cached
 * by row, and a resize or reload clears the cache, since it holds pictures made for the old width
 * and results. A press and a release on the same row emit resultSelected, or replaceRequested when
 * replace mode is on and the release lands on the row's button.
 */
#include "screens/KRSearchResultList.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "editorview/KRQtColor.h"
#include "foundation/KRLocalizedStrings.h"
#include "syntax/KRSyntaxTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace kr {

namespace {

constexpr int kSideInset = 8;
constexpr double kPictureRadius = 8;
// Pictures kept: a few screens' worth.
constexpr int kKeptPictures = 96;
// The least room left and right of the text in a picture.
constexpr double kPictureMargin = 4;

} // namespace

KRSearchResultList::KRSearchResultList(KRCodeEditorView& editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor), pictures_(kKeptPictures) {
    setObjectName("searchResults");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A wheel or arrow step scrolls half a row.
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
}

void KRSearchResultList::reloadResults() {
    const size_t count = editor_.editorContentView()->model().searchResultCount();
    // The count is capped so that count × kRowHeight, the scroll range, fits in an int. Results
    // past the cap get no row.
    count_ = static_cast<int>(std::min<size_t>(count, std::numeric_limits<int>::max() / kRowHeight));
    pictures_.clear();
    picturesDrawn_ = 0;
    pressedRow_ = -1;
    updateScrollBar();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

KRCodeEditorSearchResult KRSearchResultList::resultAtRow(int row) const {
    // A negative row is clamped to 0, and an index past the results gives a default-constructed
    // result.
    return editor_.editorContentView()
        ->model()
        .searchResultAtIndex(static_cast<size_t>(std::max(0, row)))
        .value_or(KRCodeEditorSearchResult{});
}

void KRSearchResultList::setReplaceMode(bool replaceMode) {
    if (replaceMode_ == replaceMode) return;
    replaceMode_ = replaceMode;
    viewport()->update();
}

QRect KRSearchResultList::rowRect(int row) const {
    return QRect(0, row * kRowHeight - verticalScrollBar()->value(), viewport()->width(), kRowHeight);
}

QRect KRSearchResultList::replaceButtonRect(int row) const {
    const QRect r = rowRect(row);
    // The button is at most 44 px high, centred vertically and right-aligned kSideInset from the
    // edge.
    const int height = std::min(44, r.height() - 2 * kPictureInset);
    return QRect(r.right() - kSideInset - kReplaceButtonWidth, r.center().y() - height / 2,
                 kReplaceButtonWidth, height);
}

int KRSearchResultList::rowAt(QPoint viewportPoint) const {
    if (viewportPoint.y() < 0) return -1;
    // Adding the scroll value turns a viewport y into a list y. Points past the last row give -1,
    // as do negative y values.
    const int row = (viewportPoint.y() + verticalScrollBar()->value()) / kRowHeight;
    return row < count() ? row : -1;
}

QImage KRSearchResultList::pictureForRow(int row) {
    if (QImage* kept = pictures_.object(row)) return *kept;
    const KRCodeEditorSearchResult result = resultAtRow(row);
    // The picture's size follows the viewport width, which is why resizeEvent clears the cache.
    const QSize size(std::max(1, viewport()->width() - 2 * kSideInset), kRowHeight - 2 * kPictureInset);
    const qreal ratio = devicePixelRatioF();
    // The image is made at the device pixel ratio so it stays sharp on high-density screens, while
    // painting keeps logical units.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    KRCodeEditorContentView* content = editor_.editorContentView();
    KRCodeEditorContentModel& model = content->model();
    const KRPictureFrame frame = pictureFrame(result.foundRange, size);
    const KRSyntaxTheme* theme = model.theme().get();

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size), kPictureRadius, kPictureRadius);
    painter.setClipPath(shape);
    painter.fillRect(QRectF(QPointF(0, 0), size),
                     toQColor(theme ? theme->backgroundColor() : std::nullopt, Qt::white));
    // The editor's own drawing of the band of whole lines; the line numbers keep their place when the
    // text is moved sideways to the result.
    const auto drawPart = [&](const QRectF& contentClip, double shift) {
        if (contentClip.width() <= 0) return;
        painter.save();
        // This translation puts content x = originX + shift at the picture's left edge and adds
        // the vertical offset that centres the band.
        painter.translate(-frame.originX - shift, frame.yOffset);
        painter.setClipRect(contentClip.translated(shift, 0), Qt::IntersectClip);
        (void)content->drawWithClipRect(painter, contentClip.translated(shift, 0), false, &result, nullptr);
        painter.restore();
    };
    // When the text is shifted, the gutter is drawn unshifted and the text part shifted, so the
    // line numbers stay at the left.
    if (frame.textShift > 0) {
        const double gutter = frame.textX - frame.originX;
        drawPart(QRectF(frame.originX, frame.band.top(), gutter, frame.band.height()), 0);
        drawPart(QRectF(frame.textX, frame.band.top(), frame.band.width() - gutter, frame.band.height()),
                 frame.textShift);
    } else {
        drawPart(frame.band, 0);
    }
    painter.setClipping(false);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(shape);
    painter.end();
    // This counts the pictures rendered since the last reload; cache hits do not count.
    ++picturesDrawn_;
    // The cache owns a heap copy, and the caller gets the image by value.
    pictures_.insert(row, new QImage(image));
    return image;
}

KRSearchResultList::KRPictureFrame KRSearchResultList::pictureFrame(KRRange found, QSize size) const {
    KRCodeEditorGeometry& geometry = editor_.editorContentView()->model().geometry();
    const KRRect first = geometry.firstRectForRange(found);
    const KRSize cell = geometry.characterSize();
    const KREdgeInsets insets = geometry.edgeInsets();
    KRPictureFrame frame;
    frame.textX = insets.left + geometry.gutterWidth();
    // Lines wrap at the canvas's width: the picture shows the line numbers and the text from the left
    // margin to the right one, centred, so no wrapped line loses its start. The margins are what gives
    // when the picture is narrower than the editor.
    const double left = insets.left, needed = geometry.canvasSize().width - insets.left - insets.right;
    const double spare = size.width() - needed;
    // For example, left inset 20, canvas 600 and right inset 20 need 560. A 700 px picture has 140
    // spare, so originX = 20 − min(70, 20) = 0 and the whole margin shows. A 500 px picture has
    // −60 spare, so originX = 20 − 4 = 16.
    frame.originX = left - std::min(std::max(spare / 2, kPictureMargin), left);
    if (spare < 2 * kPictureMargin) {
        // Wider than the picture (a fixed wrapping width): the text moves left just enough to show the
        // result and a few characters after it, never past the result's start; the numbers stay.
        const double wanted = first.x + first.width + 3 * cell.width - (frame.originX + size.width());
        const double limit = std::max(0.0, static_cast<double>(first.x) - frame.textX - 3 * cell.width);
        // The shift is never negative and never exceeds limit, which keeps three characters before
        // the result in view.
        frame.textShift = std::clamp(wanted, 0.0, limit);
    }
    // Whole visual lines only, the result's in the middle, the band centred in the picture.
    const double lineHeight = std::max(1.0f, cell.height);
    // Only whole lines that fit are drawn: a 100 px picture with 18 px lines shows 5.
    const int lines = std::max(1, static_cast<int>(size.height() / lineHeight));
    // Integer division puts (lines − 1) / 2 lines above the result: 2 of 5. With 4 lines, 1 is
    // above, so the result sits in the upper middle.
    const double top = first.y - ((lines - 1) / 2) * lineHeight;
    frame.band = QRectF(frame.originX, top, size.width(), lines * lineHeight);
    // In the 5-line example the band is 90 px high, which leaves 5 px above and 5 px below.
    frame.yOffset = (size.height() - frame.band.height()) / 2 - top;
    return frame;
}

void KRSearchResultList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    if (count_ == 0) return;
    // Only the rows that meet the dirty rect are drawn; last is clamped to the final row.
    const int first = std::max(0, (event->rect().top() + verticalScrollBar()->value()) / kRowHeight);
    const int last =
        std::min(count() - 1, (event->rect().bottom() + verticalScrollBar()->value()) / kRowHeight);
    QFont buttonFont = font();
    buttonFont.setPixelSize(12);
    const QString replaceTitle = QString::fromStdString(KRLocalizedString("search.replaceButton.title"));
    for (int row = first; row <= last; ++row) {
        const QRect r = rowRect(row);
        const QImage picture = pictureForRow(row);
        painter.drawImage(QPointF(r.left() + kSideInset, r.top() + kPictureInset), picture);
        // The row under a press is tinted with a translucent highlight in the picture's rounded
        // shape.
        if (row == pressedRow_) {
            QColor pressed = palette().color(QPalette::Highlight);
            pressed.setAlphaF(0.25f);
            QPainterPath path;
            path.addRoundedRect(QRectF(r.adjusted(kSideInset, kPictureInset, -kSideInset, -kPictureInset)),
                                kPictureRadius, kPictureRadius);
            painter.fillPath(path, pressed);
        }
        if (replaceMode_) {
            // The drawn button is 4.5 px shorter at top and bottom than its hit area.
            const QRectF button = replaceButtonRect(row).adjusted(0.5, 4.5, -0.5, -4.5);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            path.addRoundedRect(button, 8, 8);
            painter.fillPath(path, QColor(246, 246, 246, 235));
            painter.strokePath(path, QPen(QColor(170, 170, 170), 1));
            painter.setFont(buttonFont);
            painter.setPen(QColor(90, 90, 90));
            painter.drawText(button, Qt::AlignCenter, replaceTitle);
            painter.restore();
        }
    }
}

void KRSearchResultList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The old pictures have the old width, so all of them are drawn again.
    pictures_.clear();
    updateScrollBar();
}

void KRSearchResultList::scrollContentsBy(int, int) {
    // Rows are placed from the scroll value at paint time, so a full repaint replaces moving
    // pixels.
    viewport()->update();
}

void KRSearchResultList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The pressed row is tinted until the release; a press below the last row records -1.
    pressedRow_ = rowAt(event->position().toPoint());
    viewport()->update();
}

void KRSearchResultList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    // A release counts only on the row that was pressed, so dragging off a row cancels it.
    const bool sameRow = row >= 0 && row == pressedRow_;
    pressedRow_ = -1;
    viewport()->update();
    if (!sameRow) return;
    // The button is tested only in replace mode; elsewhere the whole row selects the result.
    if (replaceMode_ && replaceButtonRect(row).contains(point))
        emit replaceRequested(row);
    else
        emit resultSelected(row);
}

void KRSearchResultList::updateScrollBar() {
    const int total = count() * kRowHeight;
    // The range ends where the last row meets the viewport's bottom, and it is 0 when every row
    // fits.
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

} // namespace kr
