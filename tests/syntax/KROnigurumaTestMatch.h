#pragma once

#include "document/KRRange.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kr::test {

// The first Oniguruma match (Ruby syntax, UTF-8) of a pattern in a subject. oniguruma.h stays inside the
// implementation: it cannot share a translation unit with GoogleTest (whose <regex.h> defines the same
// struct) or with ICU (whose UChar it renames).
class KROnigurumaTestMatch {
public:
    KROnigurumaTestMatch(std::string_view pattern, std::string subject);
    ~KROnigurumaTestMatch();
    KROnigurumaTestMatch(const KROnigurumaTestMatch&) = delete;
    KROnigurumaTestMatch& operator=(const KROnigurumaTestMatch&) = delete;

    // Empty when the pattern compiled and matched; otherwise what went wrong.
    const std::string& failure() const { return failure_; }
    const std::string& subject() const { return subject_; }

    // The same match as UTF-16 ranges, each moved by shift (KRNotFound for a group that did not take part).
    std::vector<KRRange> utf16Ranges(uint32_t shift) const;

    // The parser's Oniguruma form on this match's region, with this subject or another one.
    std::u16string replacementString(std::string_view templateString) const;
    std::u16string replacementStringWithSourceString(std::string_view source,
                                                     std::string_view templateString) const;

private:
    struct Onig;
    std::unique_ptr<Onig> onig_;
    std::string subject_;
    std::string failure_;
};

} // namespace kr::test
