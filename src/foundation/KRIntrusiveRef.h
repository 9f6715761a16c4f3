#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <utility>

namespace kr {

// An owning handle to an object that counts its own references: the object supplies
//     void retainReference() const noexcept   adds one
//     void releaseReference() const noexcept  takes one away and frees the object at none
// It costs one pointer and no control block beside the object, for objects held by the million (the
// lines of a large document). Handles may be made from the object's own pointer at any time, since the
// count travels with the object. Copying and dropping handles of one object on several threads is safe
// as far as the object's count is atomic; one handle is no more thread-safe than a pointer.
template <typename T>
class KRIntrusiveRef {
public:
    constexpr KRIntrusiveRef() noexcept = default;
    constexpr KRIntrusiveRef(std::nullptr_t) noexcept {}
    // Takes a reference of its own to object (none for null).
    explicit KRIntrusiveRef(T* object) noexcept : object_(object) {
        if (object_) object_->retainReference();
    }
    // Takes over a reference the object already counts for it (a new object's first, or one that
    // release() gave up), without counting another.
    static KRIntrusiveRef adopt(T* object) noexcept {
        KRIntrusiveRef ref;
        ref.object_ = object;
        return ref;
    }
    KRIntrusiveRef(const KRIntrusiveRef& other) noexcept : KRIntrusiveRef(other.object_) {}
    KRIntrusiveRef(KRIntrusiveRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~KRIntrusiveRef() {
        if (object_) object_->releaseReference();
    }

    KRIntrusiveRef& operator=(const KRIntrusiveRef& other) noexcept {
        KRIntrusiveRef(other).swap(*this);
        return *this;
    }
    // The old object is released only after the handle holds the new one: releasing it may free objects
    // that own other's object.
    KRIntrusiveRef& operator=(KRIntrusiveRef&& other) noexcept {
        KRIntrusiveRef(std::move(other)).swap(*this);
        return *this;
    }
    KRIntrusiveRef& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    void reset() noexcept { KRIntrusiveRef().swap(*this); }
    // Gives the handle's reference to the caller, who hands it back through adopt(); the handle is null.
    [[nodiscard]] T* release() noexcept { return std::exchange(object_, nullptr); }
    void swap(KRIntrusiveRef& other) noexcept { std::swap(object_, other.object_); }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    friend bool operator==(const KRIntrusiveRef& a, const KRIntrusiveRef& b) noexcept {
        return a.object_ == b.object_;
    }
    friend bool operator==(const KRIntrusiveRef& a, std::nullptr_t) noexcept { return a.object_ == nullptr; }
    friend std::strong_ordering operator<=>(const KRIntrusiveRef& a, const KRIntrusiveRef& b) noexcept {
        return std::compare_three_way()(a.object_, b.object_);
    }

private:
    T* object_ = nullptr;
};

} // namespace kr

template <typename T>
struct std::hash<kr::KRIntrusiveRef<T>> {
    size_t operator()(const kr::KRIntrusiveRef<T>& ref) const noexcept { return std::hash<T*>()(ref.get()); }
};
