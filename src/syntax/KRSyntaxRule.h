#pragma once

#include <memory>
#include <string>

namespace kr {

class KRSyntaxNode;

// A rule of a grammar: a rule node itself, or an include standing in for one. Every question about a rule
// is asked of the node it resolves to; an include that cannot be resolved has none and never matches.
class KRSyntaxRule {
public:
    virtual ~KRSyntaxRule() = default;

    // The node answering for this rule, or none.
    virtual KRSyntaxNode* node() = 0;
    virtual std::string description() = 0;
};

using KRSyntaxRuleRef = std::shared_ptr<KRSyntaxRule>;

} // namespace kr
