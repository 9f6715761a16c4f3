#pragma once

#include "syntax/KRFileSummaryIndex.h"

namespace kr {

// The index of a bundle folder's grammars (KRFileSummaryIndex), so that a grammar is read whole only when it
// is first used: the summary of a grammar is its root dictionary without the rules. The resource builder
// writes it beside the bundles as "GrammarIndex.json".
class KRGrammarIndex : public KRFileSummaryIndex {
public:
    static constexpr std::string_view fileName = "GrammarIndex.json";

    // The grammar's root without "patterns", "repository" and "injections": each of them that the grammar
    // has (as an array, a dictionary and a dictionary) stays as an empty one, so that the root rule built
    // from the summary sees the same shape.
    static KRValue::Dictionary summaryOf(const KRValue::Dictionary& grammar);

    // The index of folder; nullopt when there is none, and also an error when it is unreadable or
    // malformed.
    static std::optional<KRGrammarIndex> read(const std::filesystem::path& folder, KRError* error);

    // The text of an index of every grammar under folder/BUNDLE/Syntaxes (any case).
    static std::string indexText(const std::filesystem::path& folder);

private:
    explicit KRGrammarIndex(KRFileSummaryIndex index) : KRFileSummaryIndex(std::move(index)) {}
};

} // namespace kr
