#pragma once

#include <QStyledItemDelegate>

namespace kr {

// Rows of the symbol list at a fixed height; a separator row is a line 2 pixels high, 12 in from each side.
class KRSymbolListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit KRSymbolListDelegate(int rowHeight, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rowHeight_;
};

} // namespace kr
