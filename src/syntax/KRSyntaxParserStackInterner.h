#pragma once

#include "syntax/KRSyntaxParserStackEntry.h"

#include <cstddef>
#include <unordered_map>

namespace kr {

// One object for each distinct parser stack that a document's lines end in. The parser makes a new stack
// for every line that opens a region, so each function body of a C file would otherwise hold its own copy
// of the same state; stored once, the copies go and neighbouring lines that end in equal states hold the
// very same object. Stacks that only this table still holds are dropped as it grows. Not thread-safe.
class KRSyntaxParserStackInterner {
public:
    // The stack interned before that equals stack (KRSyntaxParserStackEntry::stacksAreEqual), else stack
    // itself, which is interned from now on. None stays none.
    KRSyntaxParserStack::Ref intern(const KRSyntaxParserStack::Ref& stack);
    void clear();
    size_t count() const { return stacks_.size(); }

private:
    // Equal stacks hash alike: only what equality compares is hashed, from the top down to a fixed depth.
    static size_t hashOf(const KRSyntaxParserStack& stack);
    void dropUnused();

    std::unordered_multimap<size_t, KRSyntaxParserStack::Ref> stacks_;
    size_t dropAt_ = kMinimumDropCount;
    static constexpr size_t kMinimumDropCount = 1024;
};

} // namespace kr
