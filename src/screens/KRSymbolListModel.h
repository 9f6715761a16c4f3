#pragma once

#include "syntax/KRSymbolListItem.h"

#include <QAbstractListModel>
#include <QImage>

#include <functional>
#include <vector>

namespace kr {

// The rows of the symbol list: the kept symbols in order, or one "nothing found" row. A symbol "-" is a
// separator (SeparatorRole), drawn as a line and not selectable.
class KRSymbolListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int SeparatorRole = Qt::UserRole + 1;
    using ImageLookup = std::function<QImage(const KRSymbolListItem&)>;

    KRSymbolListModel(ImageLookup image, QObject* parent = nullptr);

    // Both outlive the next reset.
    void reset(const std::vector<KRSymbolListItem>* symbols, const std::vector<uint32_t>* kept);
    // The symbol of a row; none for the nothing-found row.
    const KRSymbolListItem* symbolAtRow(int row) const;
    static bool isSeparator(const KRSymbolListItem& symbol) { return symbol.symbol == u"-"; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ImageLookup image_;
    const std::vector<KRSymbolListItem>* symbols_ = nullptr;
    const std::vector<uint32_t>* kept_ = nullptr;
};

} // namespace kr
