#include "screens/KRSearchResultList.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "foundation/KRLocalizedStrings.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace kr {

namespace {

constexpr int kSideInset = 8;
constexpr double kPictureRadius = 8;
// Pictures kept: a few screens' worth.
constexpr int kKeptPictures = 96;

} // namespace

KRSearchResultList::KRSearchResultList(KRCodeEditorView& editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor), pictures_(kKeptPictures) {
    setObjectName("searchResults");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
}

void KRSearchResultList::setResults(std::shared_ptr<const std::vector<KRCodeEditorSearchResult>> results) {
    results_ = std::move(results);
    pictures_.clear();
    picturesDrawn_ = 0;
    pressedRow_ = -1;
    updateScrollBar();
    verticalScrollBar()->setValue(0);
    viewport()->update();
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
    const int height = std::min(44, r.height() - 2 * kPictureInset);
    return QRect(r.right() - kSideInset - kReplaceButtonWidth, r.center().y() - height / 2,
                 kReplaceButtonWidth, height);
}

int KRSearchResultList::rowAt(QPoint viewportPoint) const {
    if (viewportPoint.y() < 0) return -1;
    const int row = (viewportPoint.y() + verticalScrollBar()->value()) / kRowHeight;
    return row < count() ? row : -1;
}

QImage KRSearchResultList::pictureForRow(int row) {
    if (QImage* kept = pictures_.object(row)) return *kept;
    const KRCodeEditorSearchResult& result = resultAtRow(row);
    const QSize size(std::max(1, viewport()->width() - 2 * kSideInset), kRowHeight - 2 * kPictureInset);
    const qreal ratio = devicePixelRatioF();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    // The editor's drawing of the rectangle of the picture's size around the result's first line piece,
    // at the editor's unzoomed size; it starts no further left than the line numbers, so a result near
    // a line's start shows the line from its beginning.
    KRCodeEditorContentView* content = editor_.editorContentView();
    const KRRect first = content->model().geometry().firstRectForRange(result.foundRange);
    const QPointF centre(first.x + first.width / 2, first.y + first.height / 2);
    const QRectF clip(std::max(0.0, centre.x() - size.width() / 2.0), centre.y() - size.height() / 2.0,
                      size.width(), size.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size), kPictureRadius, kPictureRadius);
    painter.setClipPath(shape);
    painter.save();
    painter.translate(-clip.topLeft());
    (void)content->drawWithClipRect(painter, clip, false, &result, nullptr);
    painter.restore();
    painter.setClipping(false);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(shape);
    painter.end();
    ++picturesDrawn_;
    pictures_.insert(row, new QImage(image));
    return image;
}

void KRSearchResultList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    if (!results_) return;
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
        if (row == pressedRow_) {
            QColor pressed = palette().color(QPalette::Highlight);
            pressed.setAlphaF(0.25f);
            QPainterPath path;
            path.addRoundedRect(QRectF(r.adjusted(kSideInset, kPictureInset, -kSideInset, -kPictureInset)),
                                kPictureRadius, kPictureRadius);
            painter.fillPath(path, pressed);
        }
        if (replaceMode_) {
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
    pictures_.clear();
    updateScrollBar();
}

void KRSearchResultList::scrollContentsBy(int, int) {
    viewport()->update();
}

void KRSearchResultList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressedRow_ = rowAt(event->position().toPoint());
    viewport()->update();
}

void KRSearchResultList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    const bool sameRow = row >= 0 && row == pressedRow_;
    pressedRow_ = -1;
    viewport()->update();
    if (!sameRow) return;
    if (replaceMode_ && replaceButtonRect(row).contains(point))
        emit replaceRequested(row);
    else
        emit resultSelected(row);
}

void KRSearchResultList::updateScrollBar() {
    const int total = count() * kRowHeight;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

} // namespace kr
