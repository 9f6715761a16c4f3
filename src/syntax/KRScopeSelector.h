#pragma once

#include "syntax/KRScopeSelectorOrPart.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// A scope selector in the TextMate notation ('source.js string', 'text.html - source',
// 'source.php - (comment | string)'). Creating one parses nothing; the compiled alternatives are built on
// first use, once, under a lock shared by all selectors, and are read-only afterwards, so one selector may
// be scored from several threads. Malformed text never fails: empty alternatives are logged and never
// match, stray parentheses and bars become parts of scope names.
class KRScopeSelector {
public:
    static std::unique_ptr<KRScopeSelector> scopeSelectorWithString(std::string_view string);
    explicit KRScopeSelector(std::string_view string);
    KRScopeSelector(const KRScopeSelector&) = delete;
    KRScopeSelector& operator=(const KRScopeSelector&) = delete;

    const std::string& scopeSelectorString() const { return scopeSelectorString_; }

    // The comma-separated alternatives in text order, compiled on the first call.
    const std::vector<KRScopeSelectorOrPart>& scopeSelectorOrParts() const;

    // Builds the alternatives from the text unless that has been done; safe to call from any thread.
    void compile() const;

    // The scope names of a descendant chain: leading and trailing blanks, tabs and other space separators
    // trimmed, the rest split at every run of whitespace.
    static std::vector<std::string> andSplitString(std::string_view string);

private:
    mutable std::atomic<bool> didCompile_{false};
    mutable std::vector<KRScopeSelectorOrPart> scopeSelectorOrParts_;
    const std::string scopeSelectorString_;
};

} // namespace kr
