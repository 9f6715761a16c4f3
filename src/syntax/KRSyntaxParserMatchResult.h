#pragma once

#include "syntax/KRRegularExpression.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The begin match of an open region whose end expression refers back to it: the groups, the expression
// that found them and the text of the line they lie in. Never changed once made, so the stacks of many
// lines and threads may share it.
class KRSyntaxParserMatchResult {
public:
    // expression belongs to its rule (which outlives every stack); line is the UTF-8 text region indexes.
    KRSyntaxParserMatchResult(const KRRegularExpression* expression, std::unique_ptr<KRRegexRegion> region,
                              std::shared_ptr<const std::string> line);

    const KRRegularExpression* expression() const { return expression_; }
    const KRRegexRegion& region() const { return *region_; }
    std::string_view line() const { return *line_; }
    int groupCount() const { return region_->count(); }
    // The text of a group; none when the group took no part in the match or does not exist.
    std::optional<std::string_view> group(int number) const;
    // The same groups with the same texts, each taking part or not alike.
    bool hasEqualGroups(const KRSyntaxParserMatchResult& other) const;

private:
    const KRRegularExpression* expression_;
    std::unique_ptr<KRRegexRegion> region_;
    std::shared_ptr<const std::string> line_;
};

} // namespace kr
