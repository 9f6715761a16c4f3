#pragma once

#include "syntax/KRRegularExpression.h"

#include <string>
#include <string_view>

namespace kr {

// Scope names that take text from the match that opens them: "$1", "${1}", "${1:/downcase}" and
// "${1:/upcase}" stand for the text of group 1 ("meta.attribute.$1", "keyword.other.unit.${2:/downcase}").
class KRScopeNameCaptures {
public:
    static bool containsReference(std::string_view name);

    // name with every reference written out as the text of its group in subject: leading full stops of the
    // text dropped (they would add empty scope names), a group that took no part giving the empty text,
    // and a reference to a group the expression does not have kept as written.
    static std::string expand(std::string_view name, std::string_view subject, const KRRegexRegion& region);
};

} // namespace kr
