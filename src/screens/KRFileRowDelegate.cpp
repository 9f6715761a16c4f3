/*
 * Paints each file row from KRFileListModel's roles at a fixed height. Layout runs from the right:
 * a chevron reserves space first, then the detail takes its natural width, and the name, with an
 * optional subtitle, gets whatever width is left after the icon. A fixed sizeHint means no row has
 * to be measured. The painter state is saved and restored around each row, so font, pen and
 * opacity changes do not carry over to the next one.
 */
#include "screens/KRFileRowDelegate.h"

#include "screens/KRFileIconPainter.h"
#include "screens/KRFileListModel.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace kr {

namespace {

// kMargin insets the icon on the left and the content on the right; kIconSide is the side of the
// square icon.
constexpr int kMargin = 14;
constexpr int kIconSide = 34;

} // namespace

QColor KRFileRowDelegate::dimmedColour() {
    return QColor(154, 163, 180);
}

QSize KRFileRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The width is the list's; a row asks for none of its own.
    return QSize(1, kRowHeight);
}

void KRFileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    // A selected row in an unfocused list is drawn 15% lighter (lighter(115)); lighter(100) leaves
    // the colour as it is.
    painter->fillRect(
        row,
        selected
            ? palette.color(QPalette::Highlight).lighter(option.state & QStyle::State_HasFocus ? 100 : 115)
            : palette.color(QPalette::Base));
    const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    // On a selected row the secondary grey becomes the highlighted-text colour, so it stays
    // readable on the highlight.
    const QColor grey = selected ? text : dimmedColour();

    // Centres the icon vertically: a row from 0 to 57 has centre y 28, so the icon's top is 28 -
    // 17 + 0.5 = 11.5.
    const QRectF iconRect(row.left() + kMargin, row.center().y() - kIconSide / 2.0 + 0.5, kIconSide,
                          kIconSide);
    KRFileIconPainter::paint(
        *painter, iconRect,
        static_cast<KRFileIconPainter::Kind>(index.data(KRFileListModel::IconKindRole).toInt()),
        index.data(KRFileListModel::IconBadgeRole).toString());

    int right = row.right() - kMargin;
    if (index.data(KRFileListModel::DisclosureRole).toBool()) {
        // A chevron, as lists that lead further show.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(grey, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tip(right - 1, row.center().y() + 0.5);
        QPainterPath chevron;
        chevron.moveTo(tip.x() - 6, tip.y() - 7);
        chevron.lineTo(tip);
        chevron.lineTo(tip.x() - 6, tip.y() + 7);
        painter->drawPath(chevron);
        // The chevron sits 1 px inside the right edge and reserves 18 px, which the detail and the
        // name then lose.
        right -= 18;
    }

    QFont nameFont = option.font;
    nameFont.setPixelSize(17);
    QFont smallFont = option.font;
    smallFont.setPixelSize(13);
    const QFontMetrics nameMetrics(nameFont), smallMetrics(smallFont);

    const QString detail = index.data(KRFileListModel::DetailRole).toString();
    const QString subtitle = index.data(KRFileListModel::SubtitleRole).toString();
    // Example: a row from x 0 to 400 without a chevron has right 386; a 60 px detail starts at
    // 326, so nameRight is 316, textLeft is 14 + 34 + 12 = 60 and nameWidth is 256.
    const int textLeft = static_cast<int>(iconRect.right()) + 12;
    int nameRight = right;
    if (!detail.isEmpty()) {
        const int width = smallMetrics.horizontalAdvance(detail);
        painter->setFont(smallFont);
        painter->setPen(grey);
        const QRect detailRect(right - width, row.top(), width, row.height());
        painter->drawText(detailRect, Qt::AlignRight | Qt::AlignVCenter, detail);
        nameRight = detailRect.left() - 10;
    }
    // Clamped so that a very narrow row gives a zero width instead of a negative one.
    const int nameWidth = std::max(0, nameRight - textLeft);
    const QString name =
        nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, nameWidth);
    painter->setFont(nameFont);
    painter->setPen(index.data(KRFileListModel::DimmedRole).toBool() ? grey : text);
    if (subtitle.isEmpty()) {
        painter->drawText(QRect(textLeft, row.top(), nameWidth, row.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
    } else {
        // The name line, a 2 px gap and the subtitle line form one block that is centred in the
        // row.
        const int lines = nameMetrics.height() + 2 + smallMetrics.height();
        const int top = row.top() + (row.height() - lines) / 2;
        painter->drawText(QRect(textLeft, top, nameWidth, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
        painter->setFont(smallFont);
        painter->setPen(grey);
        painter->drawText(QRect(textLeft, top + nameMetrics.height() + 2, nameWidth, smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(subtitle, Qt::ElideMiddle, nameWidth));
    }
    // A hairline between rows, from the text's left edge as phone lists draw it.
    painter->setPen(QPen(palette.color(QPalette::Mid), 0));
    painter->setOpacity(0.5);
    // A cosmetic pen of width 0 at half opacity, placed half a pixel below the row so the line
    // lands on whole pixels; restore() then undoes the opacity and the pen.
    painter->drawLine(QPointF(textLeft, row.bottom() + 0.5), QPointF(row.right(), row.bottom() + 0.5));
    painter->restore();
}

} // namespace kr
