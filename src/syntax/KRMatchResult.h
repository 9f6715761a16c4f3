#pragma once

#include <cstdint>
#include <string>

namespace kr {

// One match of a regular expression, as the replacement-template parser reads it: group 0 is the whole
// match, groups 1… the capture groups in the order of their opening parentheses.
class KRMatchResult {
public:
    virtual ~KRMatchResult() = default;

    // The number of groups, group 0 included.
    virtual uint32_t groupCount() const = 0;
    // The UTF-16 text of a group below groupCount(); empty when the group did not take part in the match.
    virtual std::u16string groupText(uint32_t group) const = 0;
};

} // namespace kr
