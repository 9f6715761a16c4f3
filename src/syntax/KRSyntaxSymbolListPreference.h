#pragma once

#include "foundation/KRValue.h"
#include "syntax/KRScopeSelector.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

class KRSymbolTransformation;

// A bundle preference that concerns the symbol list: the scopes (a selector) whose text names a symbol,
// whether such symbols are listed, and the transformation that rewrites a symbol's text for the list.
// Immutable once made, so any thread may use it.
class KRSyntaxSymbolListPreference {
public:
    // The preference a preference file describes: a dictionary with non-empty "name" and "scope" texts,
    // and in "settings" a "showInSymbolList" (a boolean, number or text) or a "symbolTransformation"
    // text; without "showInSymbolList" a transformation alone means listed. None for anything else. A
    // value of the wrong type counts as absent.
    static std::unique_ptr<KRSyntaxSymbolListPreference> symbolListPreferenceWithValue(const KRValue& value);

    KRSyntaxSymbolListPreference(std::string_view name, std::string_view scopeSelector,
                                 std::optional<std::string> symbolTransformation, bool showInSymbolList);
    ~KRSyntaxSymbolListPreference();
    KRSyntaxSymbolListPreference(const KRSyntaxSymbolListPreference&) = delete;
    KRSyntaxSymbolListPreference& operator=(const KRSyntaxSymbolListPreference&) = delete;

    const std::string& name() const { return name_; }
    const KRScopeSelector& scopeSelector() const { return scopeSelector_; }
    const std::optional<std::string>& symbolTransformation() const { return symbolTransformation_; }
    bool showInSymbolList() const { return showInSymbolList_; }

    // The symbol's text as the list shows it. Without a transformation (or with an empty one) the text as
    // it is; otherwise the text without line breaks at either end, rewritten by the transformation.
    std::string transformSymbolString(std::string_view string) const;
    std::u16string transformSymbolString(std::u16string_view string) const;

private:
    const std::string name_;
    const KRScopeSelector scopeSelector_;
    const std::optional<std::string> symbolTransformation_;
    const bool showInSymbolList_;
    // The transformation scanned and compiled; none when there is none or it is empty.
    std::unique_ptr<const KRSymbolTransformation> transformation_;
};

} // namespace kr
