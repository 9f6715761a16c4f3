#pragma once

#include "syntax/KRBytePairSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Texts that every match of an expression needs in its subject (inside the match or where a look-around
// sees them), read from the pattern (Ruby syntax): clauses, each satisfied by any one of its texts
// ("(/\*|//)x" needs "/*" or "//", and "x"). A line that fails a clause cannot match, so the parser skips
// such searches, which most injected rules would otherwise cost on every line. The reading is
// conservative: what it does not understand requires nothing, and only the strongest clauses are kept.
class KRRegexRequiredText {
public:
    KRRegexRequiredText() = default;
    // ignoreCase: the expression was compiled to ignore case (a "(?i)" in the pattern counts too).
    KRRegexRequiredText(std::string_view pattern, bool ignoreCase);

    using Clause = std::vector<std::string>;
    static constexpr size_t kMaximumClauses = 3;

    // The clauses (texts in lower case when case is ignored); none when nothing is known.
    const std::vector<Clause>& clauses() const { return clauses_; }
    bool ignoresCase() const { return ignoresCase_; }
    // The clauses as "a|b & c", for tests and logs.
    std::string description() const;

    // False only when no match can be found in subject. A search ignoring case is only ruled out in ASCII
    // subjects: Unicode case folding lets other characters stand for ASCII letters ("K" for "k", the
    // ligature "ﬁ" for "fi").
    bool mayMatchIn(std::string_view subject) const;
    // The same, with subject's byte pairs worked out before: most texts are ruled out by them alone, and a
    // caller asking for many expressions about one subject works them out once.
    bool mayMatchIn(std::string_view subject, const KRBytePairSet& pairs) const;

private:
    std::vector<Clause> clauses_;
    bool ignoresCase_ = false;
};

} // namespace kr
