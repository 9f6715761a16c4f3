#pragma once

#include "syntax/KRRegularExpression.h"

#include <memory>
#include <string_view>
#include <vector>

namespace kr {

// Several compiled expressions searched together: position by position, every expression is tried before
// the search moves on, so the search stops at the first place where any of them matches and costs the
// distance to it rather than a whole search per expression. The expressions are borrowed and must outlive
// the set. A set keeps the groups of its last match, so it serves one thread at a time.
class KRRegexSet {
public:
    // None when the library refuses one of the expressions.
    static std::unique_ptr<KRRegexSet> make(const std::vector<const KRRegularExpression*>& expressions);
    ~KRRegexSet();
    KRRegexSet(const KRRegexSet&) = delete;
    KRRegexSet& operator=(const KRRegexSet&) = delete;

    enum : int { kNoMatch = -1, kGaveUp = -2 };
    // The index of the expression that matches first at or after start in subject, the lower index at the
    // same place, with the match's start in matchStart; kNoMatch, or kGaveUp when an expression backtracked
    // beyond its budget (the set then tells nothing). Matches may run to the subject's end.
    int search(std::string_view subject, size_t start, unsigned searchOptions, size_t& matchStart);
    // The groups of the last match, which expression index made.
    void copyRegion(int index, KRRegexRegion& region) const;
    size_t count() const { return count_; }

private:
    explicit KRRegexSet(void* set, size_t count) : set_(set), count_(count) {}
    void* set_;
    size_t count_;
};

} // namespace kr
