/*
 * Offers every grammar a file can take, sorted by name, as the items of a choice list, with each
 * title built by rowTitle. grammars_ is filled once at construction, so a chosen index is also an
 * index into grammars_. A choice sets that grammar on the editor screen. The check mark is then
 * placed on whatever grammar the open file resolves to, matched by scope name.
 */
#include "screens/KRGrammarChooserScreen.h"

#include "files/KRDocumentSession.h"
#include "foundation/KRLocalizedStrings.h"
#include "screens/KREditorScreen.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxNode.h"

#include <algorithm>

namespace kr {

namespace {

QString grammarName(const KRSyntaxNode& grammar) {
    // Falls back from the name to the scope name, then to an empty string.
    return QString::fromStdString(grammar.name().value_or(grammar.scopeName().value_or("")));
}

// Every grammar a file can have (not those only injected into others), by name ignoring case.
std::vector<KRSyntaxNode*> sortedGrammars() {
    std::vector<KRSyntaxNode*> grammars;
    for (const auto& [scope, grammar] :
         KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection().syntaxDefinitions())
        if (grammar && !grammar->injectionSelector()) grammars.push_back(grammar.get());
    // The stable sort keeps the collection's order for names equal when case is ignored.
    std::stable_sort(grammars.begin(), grammars.end(), [](const KRSyntaxNode* a, const KRSyntaxNode* b) {
        return grammarName(*a).compare(grammarName(*b), Qt::CaseInsensitive) < 0;
    });
    return grammars;
}

QStringList titles(const std::vector<KRSyntaxNode*>& grammars) {
    QStringList result;
    for (const KRSyntaxNode* grammar : grammars)
        result.append(KRGrammarChooserScreen::rowTitle(*grammar));
    return result;
}

} // namespace

QString KRGrammarChooserScreen::rowTitle(const KRSyntaxNode& grammar) {
    QString title = grammarName(grammar);
    // A grammar named "Ruby" with file type "rb" gives "Ruby (*.rb)"; one without file types gives
    // just its name.
    if (grammar.fileTypes().empty()) return title;
    QStringList types;
    for (const std::string& type : grammar.fileTypes())
        types.append("*." + QString::fromStdString(type));
    return title + " (" + types.join(", ") + ")";
}

KRGrammarChooserScreen::KRGrammarChooserScreen(KREditorScreen& editorScreen, QWidget* parent)
    : KRFormChoiceList(QString::fromStdString(KRLocalizedString("syntax.title")), {}, -1, {}, parent),
      editorScreen_(editorScreen), grammars_(sortedGrammars()) {
    setObjectName("grammarChooserScreen");
    // Filled here, once the grammars are known (the base list was made empty).
    setItems(titles(grammars_));
    setCurrentIndex(currentGrammarIndex());
    connect(this, &KRFormChoiceList::chosen, this, [this](int index) {
        // The chosen index indexes grammars_ directly, since the items were built from it in the
        // same order.
        editorScreen_.setSyntaxNode(grammars_[static_cast<size_t>(index)]);
        // The check mark is recomputed from the file rather than set to the chosen index.
        setCurrentIndex(currentGrammarIndex());
    });
}

int KRGrammarChooserScreen::currentGrammarIndex() const {
    FileInformation* file = editorScreen_.session().currentFile();
    if (!file) return -1;
    const std::string scope = KRDocumentSession::syntaxScopeNameForFile(*file);
    for (size_t i = 0; i < grammars_.size(); ++i)
        if (grammars_[i]->scopeName().value_or(grammars_[i]->uuid().value_or("")) == scope)
            return static_cast<int>(i);
    return -1;
}

} // namespace kr
