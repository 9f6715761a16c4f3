/*
 * Compiles the pattern as Ruby-syntax UTF-8 on construction and searches the subject once, keeping
 * the region; if compiling or matching fails, failure_ is set and the region is left unfilled.
 * utf16Ranges turns the region's byte offsets into UTF-16 ranges, and the replacement methods pass
 * the same region to KRReplaceStringParser.
 */
#include "KROnigurumaTestMatch.h"

#include "foundation/KRUTF8.h"
#include "syntax/KROniguruma.h"
#include "syntax/KRReplaceStringParser.h"

namespace kr::test {

// Owns both Oniguruma objects; the second argument to onig_region_free also frees the region
// itself, and the regex is freed only if onig_new produced one.
struct KROnigurumaTestMatch::Onig {
    OnigRegex regex = nullptr;
    OnigRegion* region = onig_region_new();
    ~Onig() {
        onig_region_free(region, 1);
        if (regex) onig_free(regex);
    }
};

KROnigurumaTestMatch::KROnigurumaTestMatch(std::string_view pattern, std::string subject)
    : onig_(std::make_unique<Onig>()), subject_(std::move(subject)) {
    // Oniguruma must be initialized before onig_new is called.
    KROnigurumaInitialize();
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    OnigErrorInfo errorInfo;
    if (onig_new(&onig_->regex, p, p + pattern.size(), ONIG_OPTION_NONE, ONIG_ENCODING_UTF8, ONIG_SYNTAX_RUBY,
                 &errorInfo) != ONIG_NORMAL) {
        failure_ = "the pattern does not compile";
        return;
    }
    const auto* s = reinterpret_cast<const OnigUChar*>(subject_.data());
    const auto* end = s + subject_.size();
    // Any negative result, whether no match or a search error, counts as no match.
    if (onig_search(onig_->regex, s, end, s, end, onig_->region, ONIG_OPTION_NONE) < 0)
        failure_ = "the pattern does not match";
}

KROnigurumaTestMatch::~KROnigurumaTestMatch() = default;

std::vector<KRRange> KROnigurumaTestMatch::utf16Ranges(uint32_t shift) const {
    std::vector<KRRange> ranges;
    for (int group = 0; group < onig_->region->num_regs; ++group) {
        const int begin = onig_->region->beg[group];
        const int end = onig_->region->end[group];
        if (begin < 0) {
            ranges.push_back({KRNotFound, 0});
            continue;
        }
        // Byte offsets become UTF-16 counts by converting the prefix: in the subject "é1", "1"
        // starts at byte 2, but "é" is a single UTF-16 unit, so its location is 1 plus shift.
        const auto location = static_cast<uint32_t>(KRUTF8ToUTF16(subject_.substr(0, begin)).size());
        const auto length = static_cast<uint32_t>(KRUTF8ToUTF16(subject_.substr(begin, end - begin)).size());
        ranges.push_back({location + shift, length});
    }
    return ranges;
}

std::u16string KROnigurumaTestMatch::replacementString(std::string_view templateString) const {
    return replacementStringWithSourceString(subject_, templateString);
}

std::u16string
KROnigurumaTestMatch::replacementStringWithSourceString(std::string_view source,
                                                        std::string_view templateString) const {
    // The region's byte offsets apply to source, so a different source string should line up with
    // the subject byte for byte.
    return KRReplaceStringParser::replacementStringWithSourceString(source, *onig_->region, templateString);
}

} // namespace kr::test
