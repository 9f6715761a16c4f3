/*
 * Keeps one stack object per distinct parser state. intern hashes a stack, looks for an equal
 * stack among those with the same hash and returns it; otherwise it stores the new one. Stacks
 * that only the interner still holds are dropped when the count reaches a threshold, which then
 * adapts to how many stacks survived.
 */
#include "syntax/KRSyntaxParserStackInterner.h"

#include "syntax/KRSyntaxParserMatchResult.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace kr {

namespace {

// Entries deeper than this do not affect the hash; stacks that differ only below that depth are
// told apart by stacksAreEqual.
constexpr int kHashedDepth = 32;

void combine(size_t& hash, size_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

} // namespace

size_t KRSyntaxParserStackInterner::hashOf(const KRSyntaxParserStack& stack) {
    size_t hash = 0;
    int depth = 0;
    for (const KRSyntaxParserStack* s = &stack; s && !s->isEmpty() && depth < kHashedDepth;
         s = s->pop().get(), ++depth) {
        const KRSyntaxParserStackEntry* entry = s->peek().get();
        if (!entry) {
            combine(hash, 0);
            continue;
        }
        combine(hash, std::hash<const void*>{}(entry->syntaxNode()));
        // The two marks are packed into bits 0 and 1, e.g. 3 when both are set.
        combine(hash, size_t(entry->openedOnEmptyText()) | size_t(entry->beganAtLineEnd()) << 1);
        if (const auto& names = entry->scopeNames()) {
            // An absent name hashes like an empty one; equality still tells them apart.
            combine(hash, std::hash<std::string>{}(names->name.value_or("")));
            combine(hash, std::hash<std::string>{}(names->contentName.value_or("")));
        }
        // Begin matches compare by their groups' texts: the whole match stands for them here.
        if (const auto& match = entry->matchResult())
            combine(hash, std::hash<std::string_view>{}(match->group(0).value_or(std::string_view())));
    }
    return hash;
}

KRSyntaxParserStack::Ref KRSyntaxParserStackInterner::intern(const KRSyntaxParserStack::Ref& stack) {
    if (!stack) return stack;
    const size_t hash = hashOf(*stack);
    const auto [first, last] = stacks_.equal_range(hash);
    for (auto known = first; known != last; ++known) {
        // Returning the stored stack lets equal states share one object, so later stacksAreEqual
        // calls end at their first step.
        if (known->second == stack || KRSyntaxParserStackEntry::stacksAreEqual(known->second, stack))
            return known->second;
    }
    if (stacks_.size() >= dropAt_) dropUnused();
    stacks_.emplace(hash, stack);
    return stack;
}

void KRSyntaxParserStackInterner::dropUnused() {
    // A use count of 1 means only this map still holds the stack.
    std::erase_if(stacks_, [](const auto& entry) { return entry.second.use_count() == 1; });
    // Example: if 300 stacks survive, the next sweep waits until 600 are stored, or
    // kMinimumDropCount if that is larger.
    dropAt_ = std::max(kMinimumDropCount, 2 * stacks_.size());
}

void KRSyntaxParserStackInterner::clear() {
    stacks_.clear();
    dropAt_ = kMinimumDropCount;
}

} // namespace kr
