#pragma once

#include "syntax/KRRegexRequiredText.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Options of a compiled expression (a subset of Oniguruma's, named for what they do).
enum KRRegexOptions : unsigned {
    KRRegexOptionNone = 0,
    KRRegexOptionCaptureGroup = 1u << 0, // plain groups capture even when named groups exist
    KRRegexOptionSingleLine = 1u << 1,   // '$' matches only at the very end
    KRRegexOptionIgnoreCase = 1u << 2,
};

// Options of one search.
enum KRRegexSearchOptions : unsigned {
    KRRegexSearchOptionNone = 0,
    KRRegexSearchOptionNotEmpty = 1u << 0,   // only matches that take at least one character
    KRRegexSearchOptionNotAtStart = 1u << 1, // \G does not match where the search starts
};

// The groups of one match, reusable from search to search. Offsets are bytes of the UTF-8 subject; a
// group that took no part in the match has -1 for both ends.
class KRRegexRegion {
public:
    KRRegexRegion();
    ~KRRegexRegion();
    KRRegexRegion(const KRRegexRegion&) = delete;
    KRRegexRegion& operator=(const KRRegexRegion&) = delete;

    int count() const;
    int begin(int group) const;
    int end(int group) const;
    // Makes this region hold the same groups as other.
    void copyFrom(const KRRegexRegion& other);
    // The library's region (an OnigRegion), for code of the syntax engine that hands it on.
    void* raw() const { return region_; }

private:
    void* region_;
};

// One compiled Oniguruma expression (Ruby syntax, UTF-8). Compiling and freeing are serialised process-wide,
// as the library asks; searching is done by callers with their own regions and may run on several threads
// at once. A search or match that backtracks beyond a fixed budget gives up and counts as no match, so a
// hostile grammar costs time in proportion to the text instead of exponentially. The library's header
// stays out of this one: it collides with the C library's <regex.h>.
class KRRegularExpression {
public:
    // Compiles pattern; none, with the library's message in errorMessage, when it does not compile.
    static std::unique_ptr<KRRegularExpression> compile(std::string_view pattern, unsigned options = 0,
                                                        std::string* errorMessage = nullptr);
    ~KRRegularExpression();
    KRRegularExpression(const KRRegularExpression&) = delete;
    KRRegularExpression& operator=(const KRRegularExpression&) = delete;

    const std::string& pattern() const { return pattern_; }
    // Whether the expression uses \G, which matches where a search starts: only then can two searches
    // from different starts disagree about a match that both reach.
    bool anchorsAtSearchStart() const { return anchorsAtSearchStart_; }
    // Whether every match starts at a line's start or where the search starts: the pattern begins with "^",
    // "\G" or a group of just the two ("(^|\G)"), with no alternative beside it. Such an expression needs
    // no search along a line, only a try at those two places.
    bool matchesOnlyAtLineOrSearchStart() const { return matchesOnlyAtLineOrSearchStart_; }
    static bool beginsAtLineOrSearchStartOnly(std::string_view pattern);
    // A text every match needs in its subject: a subject without it need not be searched.
    const KRRegexRequiredText& requiredText() const { return requiredText_; }

    // The first match starting at or after start in subject, if it starts at or before rangeEnd; its groups
    // go to region. The whole subject stays visible to look-behind and look-ahead, and a match may run past
    // rangeEnd. The search always runs on to the subject's end (the library's own range misses matches that
    // start inside it when their fixed text reaches past it), so callers that search piecewise should keep
    // what they found. False when there is none, when the search gave up (then gaveUp is set), or when
    // the range is not in subject.
    bool search(std::string_view subject, size_t start, size_t rangeEnd, KRRegexRegion& region,
                unsigned searchOptions = KRRegexSearchOptionNone, bool* gaveUp = nullptr) const;
    // The length of a match anchored at position, or -1. \G matches at position unless the options say
    // otherwise.
    int matchAt(std::string_view subject, size_t position, KRRegexRegion& region,
                unsigned searchOptions = KRRegexSearchOptionNone) const;
    // The numbers of the groups called name; empty when there is no such group.
    std::vector<int> groupNumbersForName(std::string_view name) const;

    // A small number of its own, from a process-wide count, handed out when first asked for: callers that
    // keep state per expression index plain arrays with it instead of hashing addresses.
    uint32_t serialNumber() const;

    // The library's compiled expression (a regex_t), for code of the syntax engine that hands it on.
    void* raw() const { return regex_; }

    // Backtracking budgets: per start position, and per search as a base plus an allowance per byte of the
    // searched range.
    static constexpr unsigned long kRetryLimitInMatch = 1'000'000;
    static constexpr unsigned long kRetryLimitInSearch = 10'000'000;
    static constexpr unsigned long kRetryLimitInSearchPerByte = 32;

private:
    KRRegularExpression(void* regex, std::string pattern, unsigned options);
    void reportGivingUp(int status) const;

    void* regex_;
    std::string pattern_;
    bool anchorsAtSearchStart_;
    bool matchesOnlyAtLineOrSearchStart_;
    KRRegexRequiredText requiredText_;
    // Giving up is logged once per expression: a hostile rule would otherwise log on every line.
    mutable std::atomic<bool> reportedGivingUp_{false};
    mutable std::atomic<uint32_t> serialNumber_{0}; // 0: none yet
};

} // namespace kr
