/*
 * Lists the open document's symbols, taken from the editor's highlighter, and filters them by the
 * text typed in a field. Choosing one closes the screen and highlights that symbol's range in the
 * editor. Each symbol's icon comes from matching its scope against the selector-to-image mappings
 * through the syntax preferences; the answers are remembered per scope node and in a scope-match
 * cache, and both are dropped when the mappings or the symbols change. The screen owns symbols_
 * and filtered_ while the model only points at them, so each rebuild ends with model_->reset.
 * Every time the screen is shown, it reloads.
 */
#include "screens/KRSymbolListScreen.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editing/KRTextSearch.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "foundation/KRLocalizedStrings.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRRangeHighlight.h"
#include "screens/KRSymbolIcons.h"
#include "screens/KRSymbolListDelegate.h"
#include "screens/KRSymbolListModel.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRScopeMatchCache.h"
#include "syntax/KRScopeTreeNode.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxPreferences.h"

#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace kr {

namespace {

constexpr std::string_view kUnknownImage = "symbol_list_unknown";
constexpr std::string_view kMappingCacheKey = "symbolListIcons";

const KRSyntaxPreferences& preferences() {
    return KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection().preferences();
}

} // namespace

KRSymbolListScreen::KRSymbolListScreen(KRCodeEditorView& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), mappingCache_(std::make_unique<KRScopeMatchCache>()) {
    setObjectName("symbolListScreen");
    setWindowTitle(QString::fromStdString(KRLocalizedString("symbollist.title")));
    addSymbolMappingWithScopeSelectorString("meta.function, meta.method", "symbol_list_function");
    // C and C++ grammars name a class, struct or namespace by its block and its name, not meta.class.
    addSymbolMappingWithScopeSelectorString("meta.class, meta.interface-or-protocol, meta.block.class, "
                                            "meta.block.struct, meta.block.union, entity.name.type.class, "
                                            "entity.name.type.struct, entity.name.type.union",
                                            "symbol_list_class");
    addSymbolMappingWithScopeSelectorString("meta.module, meta.directive.module, source meta.implementation "
                                            "entity.name.type, meta.block.namespace, entity.name.namespace",
                                            "symbol_list_module");
    addSymbolMappingWithScopeSelectorString("meta.directive.define, meta.preprocessor", "symbol_list_define");
    addSymbolMappingWithScopeSelectorString("meta.tag", "symbol_list_tag");
    // This fallback icon is used for a symbol with no scope node, or when no mapping matches.
    unknownImage_ = KRSymbolIcons::imageNamed(kUnknownImage, devicePixelRatioF());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    filterField_ = new QLineEdit(this);
    filterField_->setObjectName("symbolFilter");
    filterField_->setPlaceholderText(QString::fromStdString(KRLocalizedString("symbollist.filter")));
    filterField_->setClearButtonEnabled(true);
    filterField_->setMinimumHeight(KRNavigationStack::kMinimumTouchSize);
    filterField_->setTextMargins(4, 0, 4, 0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(8, 6, 8, 6);
    header->addWidget(filterField_);
    layout->addLayout(header);

    model_ = new KRSymbolListModel(
        [this](const KRSymbolListItem& symbol) { return bestImageForSymbol(symbol); }, this);
    listView_ = new QListView(this);
    listView_->setObjectName("symbolList");
    listView_->setUniformItemSizes(true);
    listView_->setFrameShape(QFrame::NoFrame);
    listView_->setIconSize(QSize(KRSymbolIcons::kSize, KRSymbolIcons::kSize));
    listView_->setItemDelegate(new KRSymbolListDelegate(kRowHeight, listView_));
    listView_->setModel(model_);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(listView_, 1);
    // Until the first reload both vectors are empty, so the list shows its single nothing-found
    // row.
    model_->reset(&symbols_, &filtered_);

    connect(filterField_, &QLineEdit::textChanged, this, &KRSymbolListScreen::setFilterText);
    // Both a click and activation from the keyboard choose the row.
    connect(listView_, &QListView::clicked, this,
            [this](const QModelIndex& index) { selectRow(index.row()); });
    connect(listView_, &QListView::activated, this,
            [this](const QModelIndex& index) { selectRow(index.row()); });
}

KRSymbolListScreen::~KRSymbolListScreen() = default;

void KRSymbolListScreen::addSymbolMappingWithScopeSelectorString(std::string_view selector,
                                                                 std::string_view imageName) {
    QImage image = KRSymbolIcons::imageNamed(imageName, devicePixelRatioF());
    // A mapping whose image name has no icon is not added.
    if (image.isNull()) return;
    symbolMappingArray_.push_back(
        std::make_unique<KRSymbolMappingEntry>(selector, std::string(imageName), std::move(image)));
    // The remembered answers index the old list.
    mappingCache_ = std::make_unique<KRScopeMatchCache>();
    mappingByNode_.clear();
}

const KRSymbolMappingEntry* KRSymbolListScreen::bestMappingForSymbol(const KRSymbolListItem& symbol) {
    if (!symbol.scopeTreeNode || symbolMappingArray_.empty()) return nullptr;
    // A node stands for one scope path, so its answer is looked up once.
    auto [it, added] = mappingByNode_.try_emplace(symbol.scopeTreeNode, nullptr);
    if (added)
        it->second = preferences().bestMatchForScope(symbol.scopeTreeNode->scope(), symbolMappingArray_,
                                                     *mappingCache_, kMappingCacheKey);
    return it->second;
}

QImage KRSymbolListScreen::bestImageForSymbol(const KRSymbolListItem& symbol) {
    const KRSymbolMappingEntry* entry = bestMappingForSymbol(symbol);
    return entry ? entry->image() : unknownImage_;
}

std::string KRSymbolListScreen::bestImageNameForSymbol(const KRSymbolListItem& symbol) {
    const KRSymbolMappingEntry* entry = bestMappingForSymbol(symbol);
    return entry ? entry->imageName() : std::string(kUnknownImage);
}

void KRSymbolListScreen::reload() {
    KRDocumentHighlighter* highlighter = editor_.editorContentView()->model().highlighter();
    // Without a highlighter the list is emptied.
    setSymbolList(highlighter ? highlighter->symbolList() : std::vector<KRSymbolListItem>());
}

void KRSymbolListScreen::setSymbolList(std::vector<KRSymbolListItem> symbols) {
    // The scope nodes may be new ones.
    mappingByNode_.clear();
    symbols_ = std::move(symbols);
    foldedSymbols_.clear();
    foldedSymbols_.reserve(symbols_.size());
    for (const KRSymbolListItem& symbol : symbols_)
        foldedSymbols_.push_back(KRTextSearch::foldedText(symbol.symbol, false, false));
    // The current filter is applied again, so typed text survives a reload.
    setFilterText(filterField_->text());
}

void KRSymbolListScreen::setFilterText(const QString& text) {
    // The filter is folded the same way as the symbols, so both sides compare alike.
    const std::u32string filter = KRTextSearch::foldedText(text.toStdU16String(), false, false);
    filtered_.clear();
    for (uint32_t i = 0; i < symbols_.size(); ++i) {
        const std::u32string& folded = foldedSymbols_[i];
        // An empty filter keeps every symbol. A symbol whose folded text is empty is kept under
        // any filter.
        if (filter.empty() || folded.empty() || folded.find(filter) != std::u32string::npos)
            filtered_.push_back(i);
    }
    // The model points into filtered_, so the reset must follow the rebuild.
    model_->reset(&symbols_, &filtered_);
}

std::vector<const KRSymbolListItem*> KRSymbolListScreen::filteredList() const {
    std::vector<const KRSymbolListItem*> kept;
    kept.reserve(filtered_.size());
    for (uint32_t i : filtered_)
        kept.push_back(&symbols_[i]);
    return kept;
}

void KRSymbolListScreen::selectRow(int row) {
    const KRSymbolListItem* symbol = model_->symbolAtRow(row);
    // The nothing-found row has no symbol; the click only clears the selection.
    if (!symbol) {
        listView_->clearSelection();
        return;
    }
    if (KRSymbolListModel::isSeparator(*symbol)) return;
    // The range and the editor are taken before popping or hiding the screen, and the highlight is
    // applied after it.
    const KRRange range = symbol->range;
    KRCodeEditorView& editor = editor_;
    // Popping deletes this screen later; the editor stays.
    if (KRNavigationStack* stack = KRNavigationStack::of(this); stack && stack->topScreen() == this)
        stack->pop();
    else
        hide();
    KRRangeHighlight::highlightRange(editor, range);
}

void KRSymbolListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list is rebuilt after every show, so it follows edits made since the screen was last
    // shown.
    reload();
}

} // namespace kr
