#pragma once

#include "screens/KRFormChoiceList.h"

#include <string>
#include <vector>

namespace kr {

class KREditorScreen;
class KRSyntaxNode;

// The grammars to choose from for the open file, by name with their file types ("JavaScript (*.js,
// *.json)"), with a filter. The current one (the file's own choice, else the guess) has the check mark;
// a choice highlights the editor with it at once and is kept for this file alone.
class KRGrammarChooserScreen : public KRFormChoiceList {
    Q_OBJECT
public:
    explicit KRGrammarChooserScreen(KREditorScreen& editorScreen, QWidget* parent = nullptr);

    // The grammars in the list's order, and each one's row text.
    const std::vector<KRSyntaxNode*>& grammars() const { return grammars_; }
    static QString rowTitle(const KRSyntaxNode& grammar);
    // The index of the open file's grammar, or -1.
    int currentGrammarIndex() const;

private:
    KREditorScreen& editorScreen_;
    std::vector<KRSyntaxNode*> grammars_;
};

} // namespace kr
