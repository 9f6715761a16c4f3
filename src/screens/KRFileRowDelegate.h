#pragma once

#include <QStyledItemDelegate>

namespace kr {

// Draws a row of a file list as a phone's file list does: the icon, the name (cut in the middle when too
// long) over a grey second line, a grey detail at the right (the date) and a disclosure mark for rows
// that open a further list. Reads KRFileListModel's roles, so any model with them can use it.
class KRFileRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Rows are this tall: well above the 44 logical pixels a finger needs.
    static constexpr int kRowHeight = 58;
    // The grey of binary files' names and of second lines.
    static QColor dimmedColour();

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kr
