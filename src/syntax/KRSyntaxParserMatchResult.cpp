/*
 * Holds a begin match's region and a share of its UTF-8 line, and reads group texts from them with
 * bounds checks, so that stack entries can compare matches.
 */
#include "syntax/KRSyntaxParserMatchResult.h"

namespace kr {

KRSyntaxParserMatchResult::KRSyntaxParserMatchResult(const KRRegularExpression* expression,
                                                     std::unique_ptr<KRRegexRegion> region,
                                                     std::shared_ptr<const std::string> line)
    : expression_(expression), region_(std::move(region)), line_(std::move(line)) {}

std::optional<std::string_view> KRSyntaxParserMatchResult::group(int number) const {
    if (number < 0 || number >= region_->count()) return std::nullopt;
    const int begin = region_->begin(number);
    const int end = region_->end(number);
    // A negative begin means the group took no part in the match; an end past the line would read
    // beyond the shared text.
    if (begin < 0 || end < begin || static_cast<size_t>(end) > line_->size()) return std::nullopt;
    return std::string_view(*line_).substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

bool KRSyntaxParserMatchResult::hasEqualGroups(const KRSyntaxParserMatchResult& other) const {
    if (groupCount() != other.groupCount()) return false;
    for (int number = 0; number < groupCount(); ++number) {
        // Two absent groups compare equal; an absent group and a present one do not.
        if (group(number) != other.group(number)) return false;
    }
    return true;
}

} // namespace kr
