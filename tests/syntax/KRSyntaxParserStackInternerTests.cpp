#include "syntax/KRSyntaxParserStackInterner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kr {
namespace {

using Stack = KRSyntaxParserStack::Ref;

// A region entry with the given scope name (none: the rule's own) and marks; entries are told apart by
// what equality compares, so no grammar is needed.
KRSyntaxParserStackEntryRef entry(std::optional<std::string> name, bool beganAtLineEnd = false) {
    auto names =
        name ? std::make_shared<const KRSyntaxParserScopeNames>(KRSyntaxParserScopeNames{name, {}}) : nullptr;
    return std::make_shared<const KRSyntaxParserStackEntry>(nullptr, nullptr, false, beganAtLineEnd, names);
}

Stack stackOf(const Stack& base, const std::vector<KRSyntaxParserStackEntryRef>& entries) {
    Stack stack = base;
    for (const auto& e : entries)
        stack = stack->push(e);
    return stack;
}

TEST(KRSyntaxParserStackInternerTest, EqualStacksBecomeOneObjectAndOthersStayApart) {
    const Stack root = KRSyntaxParserStackEntry::initialStack(nullptr);
    KRSyntaxParserStackInterner interner;
    EXPECT_EQ(interner.intern(nullptr), nullptr);

    // Two function bodies of one file: equal states built separately.
    const Stack first = stackOf(root, {entry("meta.block.c")});
    const Stack second = stackOf(root, {entry("meta.block.c")});
    ASSERT_NE(first, second);
    EXPECT_EQ(interner.intern(first), first);
    EXPECT_EQ(interner.intern(second), first);
    EXPECT_EQ(interner.intern(first), first);

    // What equality tells apart stays apart: names, marks, depth, and the entries below the top.
    const Stack otherName = stackOf(root, {entry("meta.parens.c")});
    const Stack otherMark = stackOf(root, {entry("meta.block.c", true)});
    const Stack deeper = stackOf(root, {entry("meta.block.c"), entry("meta.block.c")});
    const Stack otherBelow = stackOf(root, {entry("meta.parens.c"), entry("meta.block.c")});
    const Stack deeperAgain = stackOf(root, {entry("meta.block.c"), entry("meta.block.c")});
    for (const Stack& stack : {otherName, otherMark, deeper, otherBelow})
        EXPECT_EQ(interner.intern(stack), stack);
    EXPECT_EQ(interner.intern(deeperAgain), deeper);
    EXPECT_EQ(interner.count(), 5u);
}

TEST(KRSyntaxParserStackInternerTest, StacksNobodyHoldsAreDroppedAsItGrows) {
    const Stack root = KRSyntaxParserStackEntry::initialStack(nullptr);
    KRSyntaxParserStackInterner interner;
    const Stack kept = interner.intern(stackOf(root, {entry("kept")}));
    for (int i = 0; i < 10000; ++i)
        interner.intern(stackOf(root, {entry("gone." + std::to_string(i))}));
    EXPECT_LT(interner.count(), 2100u);
    EXPECT_EQ(interner.intern(stackOf(root, {entry("kept")})), kept);
    interner.clear();
    EXPECT_EQ(interner.count(), 0u);
}

} // namespace
} // namespace kr
