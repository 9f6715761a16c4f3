#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace kr {

// A standard allocator for many small objects of one type that are made in bulk (a million line objects
// when a large file is opened). Objects are carved from 64 KiB slabs by moving a pointer, on the
// allocating thread without locks, so neighbours in the text are neighbours in memory. A slab goes back
// to the system when every object carved from it has been freed, on whatever thread. Freed objects are
// not reused one by one: a slab that keeps a single live object keeps its 64 KiB.
template <typename T>
class KRSlabAllocator {
public:
    using value_type = T;

    KRSlabAllocator() noexcept = default;
    template <typename U>
    KRSlabAllocator(const KRSlabAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n != 1 || kPlain) return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(current().take());
    }

    void deallocate(T* pointer, std::size_t n) noexcept {
        if (n != 1 || kPlain) {
            ::operator delete(pointer);
            return;
        }
        Slab* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(pointer) & ~(kSlabSize - 1));
        slab->release(1);
    }

    template <typename U>
    bool operator==(const KRSlabAllocator<U>&) const noexcept {
        return true;
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer sees each object's own allocation, so a use after free is still caught.
    static constexpr bool kPlain = true;
#else
    static constexpr bool kPlain = false;
#endif
    static constexpr std::uintptr_t kSlabSize = 64 * 1024;
    static constexpr std::size_t kBlockSize = (sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T);

    struct Slab {
        // Blocks not yet freed, counting those not yet handed out; the slab goes when it reaches 0.
        std::atomic<std::size_t> outstanding;

        void release(std::size_t count) noexcept {
            if (outstanding.fetch_sub(count, std::memory_order_acq_rel) == count) recycle(this);
        }
    };

    // Empty slabs are kept for reuse up to a limit: giving memory back and touching it again costs more
    // than the carving itself when a large file is reloaded.
    static constexpr std::size_t kKeptSlabs = 2048; // 128 MiB
    struct Spare {
        std::mutex mutex;
        std::vector<void*> slabs;
        ~Spare() {
            for (void* slab : slabs)
                unmap(slab);
        }
    };
    static Spare& spare() {
        static Spare* instance = new Spare; // outlives every thread's cursor
        return *instance;
    }
    static void recycle(Slab* slab) noexcept {
        slab->~Slab();
        Spare& pool = spare();
        {
            std::lock_guard lock(pool.mutex);
            if (pool.slabs.size() < kKeptSlabs) {
                pool.slabs.push_back(slab);
                return;
            }
        }
        unmap(slab);
    }
    // Slabs are mapped straight from the system, each aligned to its size: the C library's aligned
    // allocation would leave up to a slab's size free before and after each one, gaps that later small
    // allocations fill and touch page by page, so that a large file's lines would cost a third more.
    static void* map() {
        void* raw =
            ::mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kSlabSize - 1) & ~(kSlabSize - 1);
        if (aligned > start) ::munmap(raw, aligned - start);
        const std::uintptr_t end = start + 2 * kSlabSize;
        if (end > aligned + kSlabSize)
            ::munmap(reinterpret_cast<void*>(aligned + kSlabSize), end - aligned - kSlabSize);
        return reinterpret_cast<void*>(aligned);
    }
    static void unmap(void* slab) noexcept {
        ::munmap(slab, kSlabSize);
    }
    static void* fresh() {
        {
            Spare& pool = spare();
            std::lock_guard lock(pool.mutex);
            if (!pool.slabs.empty()) {
                void* slab = pool.slabs.back();
                pool.slabs.pop_back();
                return slab;
            }
        }
        return map();
    }
    static constexpr std::size_t kHeader = (sizeof(Slab) + alignof(T) - 1) / alignof(T) * alignof(T);
    static constexpr std::size_t kCapacity = (kSlabSize - kHeader) / kBlockSize;
    static_assert(kCapacity >= 16, "objects too large for a slab");
    static_assert(alignof(T) <= kSlabSize);

    // The slab this thread is carving from.
    struct Cursor {
        Slab* slab = nullptr;
        std::size_t next = 0;

        void* take() {
            if (!slab || next == kCapacity) {
                slab = new (fresh()) Slab{kCapacity};
                next = 0;
            }
            void* block = reinterpret_cast<std::byte*>(slab) + kHeader + next * kBlockSize;
            ++next;
            return block;
        }

        ~Cursor() {
            // The blocks this thread never handed out will never be freed; stop waiting for them. (A full
            // slab may already be gone.)
            if (slab && next < kCapacity) slab->release(kCapacity - next);
        }
    };

    static Cursor& current() {
        thread_local Cursor cursor;
        return cursor;
    }
};

} // namespace kr
