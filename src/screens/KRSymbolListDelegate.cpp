/*
 * Paints the symbol list's rows. A row whose SeparatorRole is true becomes a 2-pixel bar in the
 * text colour; every other row gets the standard item painting. The size hint keeps the standard
 * width and fixes the height to rowHeight_.
 */
#include "screens/KRSymbolListDelegate.h"

#include "screens/KRSymbolListModel.h"

#include <QPainter>

namespace kr {

void KRSymbolListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (index.data(KRSymbolListModel::SeparatorRole).toBool()) {
        const QRect r = option.rect;
        // Example: a row 300 wide at x 0 with centre y 20 gets the bar (12, 19, 276, 2).
        painter->fillRect(QRect(r.left() + 12, r.center().y() - 1, r.width() - 24, 2),
                          option.palette.color(QPalette::Text));
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QSize KRSymbolListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_);
}

} // namespace kr
