#pragma once

#include <memory>
#include <utility>

namespace kr {

// A persistent stack: push and pop make new stacks and never change old ones, so stacks kept per line
// share their tails. There is one empty stack per value type; its value is T{}.
template <typename T>
class KRImmutableStack : public std::enable_shared_from_this<KRImmutableStack<T>> {
public:
    using Ref = std::shared_ptr<const KRImmutableStack>;

    static const Ref& emptyStack() {
        static const Ref empty(new KRImmutableStack(T{}, nullptr));
        return empty;
    }
    static Ref immutableStackWithObject(T value, Ref next) {
        return Ref(new KRImmutableStack(std::move(value), std::move(next)));
    }

    Ref push(T value) const { return immutableStackWithObject(std::move(value), this->shared_from_this()); }
    // The rest below the top; none for the empty stack.
    const Ref& pop() const { return next_; }
    // The top value; T{} for the empty stack.
    const T& peek() const { return value_; }
    bool isEmpty() const { return !next_; }

    ~KRImmutableStack() {
        // Unlinks a long chain iteratively: a deep stack must not recurse once per entry.
        Ref next = std::move(next_);
        while (next && next.use_count() == 1) {
            Ref rest = std::move(const_cast<KRImmutableStack*>(next.get())->next_);
            next = std::move(rest);
        }
    }

private:
    KRImmutableStack(T value, Ref next) : value_(std::move(value)), next_(std::move(next)) {}

    T value_;
    Ref next_;
};

} // namespace kr
