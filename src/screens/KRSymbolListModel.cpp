/*
 * Shows a symbol vector through an index vector without copying either: row n is symbols[kept[n]].
 * reset swaps both pointers inside begin/endResetModel, so views drop their old indexes before the
 * vectors can change. Icons come from the ImageLookup given at construction. With no kept rows the
 * model still reports one row, which shows the "nothing found" text.
 */
#include "screens/KRSymbolListModel.h"

#include "foundation/KRLocalizedStrings.h"

#include <QSize>

namespace kr {

KRSymbolListModel::KRSymbolListModel(ImageLookup image, QObject* parent)
    : QAbstractListModel(parent), image_(std::move(image)) {}

void KRSymbolListModel::reset(const std::vector<KRSymbolListItem>* symbols,
                              const std::vector<uint32_t>* kept) {
    beginResetModel();
    symbols_ = symbols;
    kept_ = kept;
    endResetModel();
}

const KRSymbolListItem* KRSymbolListModel::symbolAtRow(int row) const {
    // Returns no symbol when kept_ is unset or the row is out of range, which is also the case for
    // the single row of an empty list. symbols_ is dereferenced whenever kept_ is set, so reset
    // must pass both.
    if (!kept_ || row < 0 || static_cast<size_t>(row) >= kept_->size()) return nullptr;
    return &(*symbols_)[(*kept_)[static_cast<size_t>(row)]];
}

int KRSymbolListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // An empty or unset list still reports one row, so the "nothing found" message has a row to
    // appear in.
    return std::max<int>(1, kept_ ? static_cast<int>(kept_->size()) : 0);
}

QVariant KRSymbolListModel::data(const QModelIndex& index, int role) const {
    const KRSymbolListItem* symbol = symbolAtRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (!symbol) return QString::fromStdString(KRLocalizedString("symbollist.nothingFound"));
        // A separator has no text; the delegate draws its line.
        return isSeparator(*symbol) ? QVariant() : QVariant(QString::fromStdU16String(symbol->symbol));
    case Qt::DecorationRole:
        if (!symbol || isSeparator(*symbol)) return {};
        if (QImage image = image_(*symbol); !image.isNull()) return image;
        return {};
    case Qt::TextAlignmentRole:
        // Text without an icon is centred.
        if (!symbol || image_(*symbol).isNull()) return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case SeparatorRole:
        return symbol && isSeparator(*symbol);
    default:
        return {};
    }
}

Qt::ItemFlags KRSymbolListModel::flags(const QModelIndex& index) const {
    const KRSymbolListItem* symbol = symbolAtRow(index.row());
    // Separators stay enabled but cannot be selected, so clicks and keyboard selection pass over
    // them.
    if (symbol && isSeparator(*symbol)) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace kr
