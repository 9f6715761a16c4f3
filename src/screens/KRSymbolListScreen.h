#pragma once

#include "screens/KRSymbolMappingEntry.h"
#include "syntax/KRSymbolListItem.h"

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QLineEdit;
class QListView;

namespace kr {

class KRCodeEditorView;
class KRScopeMatchCache;
class KRScopeTreeNode;
class KRSymbolListModel;

// The symbol list of the open document (functions, classes, tags … as the highlighter collected them),
// each with an icon chosen by scope selector, a filter field above them, and a tap that goes back to the
// editor and flashes the symbol there. A symbol "-" is a separator line; with no symbols one row says so.
class KRSymbolListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;

    explicit KRSymbolListScreen(KRCodeEditorView& editor, QWidget* parent = nullptr);
    ~KRSymbolListScreen() override;

    // Appends an icon rule; a rule whose image does not exist is skipped.
    void addSymbolMappingWithScopeSelectorString(std::string_view selector, std::string_view imageName);
    // The image of the rule whose selector scores best against the symbol's scope (the first of equal
    // scores), or "symbol_list_unknown".
    QImage bestImageForSymbol(const KRSymbolListItem& symbol);
    // The name of that image (tests).
    std::string bestImageNameForSymbol(const KRSymbolListItem& symbol);

    // Takes the editor's symbols as the highlighter has them now (done each time the screen shows).
    void reload();
    void setSymbolList(std::vector<KRSymbolListItem> symbols);
    const std::vector<KRSymbolListItem>& symbolList() const { return symbols_; }
    // Keeps the symbols whose text holds the filter, ignoring case and diacritics (and those without
    // text); an empty filter keeps all.
    void setFilterText(const QString& text);
    // The symbols the filter kept, in order.
    std::vector<const KRSymbolListItem*> filteredList() const;

    // Goes back to the editor and flashes the symbol of a row; the nothing-found row is only deselected.
    void selectRow(int row);

    QLineEdit* filterField() const { return filterField_; }
    QListView* listView() const { return listView_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const KRSymbolMappingEntry* bestMappingForSymbol(const KRSymbolListItem& symbol);

    KRCodeEditorView& editor_;
    std::vector<std::unique_ptr<KRSymbolMappingEntry>> symbolMappingArray_;
    std::unique_ptr<KRScopeMatchCache> mappingCache_;
    std::unordered_map<const KRScopeTreeNode*, const KRSymbolMappingEntry*> mappingByNode_;
    QImage unknownImage_;
    std::vector<KRSymbolListItem> symbols_;
    // Each symbol's text as the filter compares it, made once per list.
    std::vector<std::u32string> foldedSymbols_;
    std::vector<uint32_t> filtered_; // indexes into symbols_
    QLineEdit* filterField_;
    QListView* listView_;
    KRSymbolListModel* model_;
};

} // namespace kr
