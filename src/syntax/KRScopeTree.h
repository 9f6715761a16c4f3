#pragma once

#include "syntax/KRScopeTreeNode.h"

#include <memory>

namespace kr {

// Every scope path that occurs in one document, as a tree under a root with the empty path. It only grows.
class KRScopeTree {
public:
    KRScopeTree() : rootNode_(std::make_unique<KRScopeTreeNode>(nullptr, std::vector<std::string>{})) {}

    KRScopeTreeNode* rootNode() const { return rootNode_.get(); }
    void clearAttributedStringAttributes() { rootNode_->clearAttributedStringAttributes(); }

private:
    std::unique_ptr<KRScopeTreeNode> rootNode_;
};

} // namespace kr
