/*
 * Tests KRImmutableStack, a persistent stack: push returns a new stack on top of the old one, pop
 * returns the tail, and one shared empty stack ends every chain. The tests walk a stack down to
 * that empty stack and check what the empty stack answers. They show that two pushes on one base
 * share it, and release a million-deep chain.
 */
#include "document/KRImmutableStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kr {
namespace {

using Stack = KRImmutableStack<std::shared_ptr<std::string>>;

TEST(KRImmutableStack, PopWalksEveryEntryThenTheEmptyStack) {
    auto stack = Stack::emptyStack()
                     ->push(std::make_shared<std::string>("a"))
                     ->push(std::make_shared<std::string>("b"));
    std::string seen;
    const Stack* current = stack.get();
    // The walk ends on the empty stack, whose peek is null. Popping it would give nullptr, which
    // the null check also covers.
    for (; current && current->peek(); current = current->pop().get())
        seen += *current->peek();
    EXPECT_EQ(seen, "ba");
    ASSERT_NE(current, nullptr);
    // emptyStack answers the same object every time, so pointer equality identifies the end of the
    // chain.
    EXPECT_EQ(current, Stack::emptyStack().get());
    EXPECT_EQ(current->peek(), nullptr);
}

TEST(KRImmutableStack, EmptyStackEdgeCases) {
    auto one = Stack::emptyStack()->push(std::make_shared<std::string>("x"));
    EXPECT_FALSE(one->isEmpty());
    EXPECT_EQ(one->pop(), Stack::emptyStack());
    EXPECT_TRUE(Stack::emptyStack()->isEmpty());
    // Popping the empty stack gives nullptr, not the empty stack itself.
    EXPECT_EQ(Stack::emptyStack()->pop(), nullptr);
}

TEST(KRImmutableStack, PushingNeverChangesTheOldStackAndTailsAreShared) {
    auto base = Stack::immutableStackWithObject(std::make_shared<std::string>("base"), Stack::emptyStack());
    auto left = base->push(std::make_shared<std::string>("left"));
    auto right = base->push(std::make_shared<std::string>("right"));
    EXPECT_EQ(*base->peek(), "base");
    EXPECT_EQ(left->pop(), base);
    EXPECT_EQ(right->pop(), base);
    EXPECT_EQ(*left->peek(), "left");
}

TEST(KRImmutableStack, AVeryDeepStackIsReleasedWithoutRecursion) {
    auto stack = KRImmutableStack<int>::emptyStack();
    for (int i = 0; i < 1'000'000; ++i)
        stack = stack->push(i);
    auto middle = stack;
    // After 500 000 pops from a top of 999 999, middle holds the node with 499 999 and keeps the
    // lower half alive.
    for (int i = 0; i < 500'000; ++i)
        middle = middle->pop();
    stack.reset(); // the upper half goes, the shared lower half stays
    EXPECT_EQ(middle->peek(), 499'999);
    // Releasing middle frees a 500 000-node chain. A release that recursed once per node would
    // risk overflowing the call stack.
    middle.reset();
}

} // namespace
} // namespace kr
