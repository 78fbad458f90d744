#pragma once
// Allocator behind the global new and delete: small blocks from the engine's size-class pages,
// the others plain C library blocks. It keeps no counts, but
// records its block starts so that ownership is an exact answer for any address. No lock: the
// table is lock-free (a byte per block, so recording one is a plain store), the C library is
// thread-safe, and small freed blocks wait in the freeing thread's cache (out of the table) for
// the next small allocation.

#include "Runtime/Allocator/AllocationBlockTable.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/SmallBlockCache.h"

#include <atomic>
#include <cstdint>

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) override;
    size_t BlockSize(const void* p) override;

    // The global new and delete of small blocks take these first: a block of this thread's cache
    // without the memory manager's dispatch, null when there is none (Allocate then does the rest).
    void* AllocateCached(size_t size)
    {
        if (size - 1 >= SmallBlockCache::kMaxCapacity || !Caches())
            return nullptr;
        void* p = SmallBlockCache::Take(m_CacheOwner, CapacityOfClass(SmallBlockCache::RoundedSize(size)));
        if (__builtin_expect(p != nullptr && !m_Table.Insert(p), 0))
        {
            FreeUntracked(p);
            return nullptr;
        }
        return p;
    }
    // Frees a block of this allocator (false when it is none of its blocks): the body of
    // TryDeallocate, which the global delete takes without the manager's dispatch.
    bool Release(void* p)
    {
        if (!m_Table.Remove(p))
            return false;
        // Out of the table first: a cached block is not live, and freeing it again is refused.
        if (!Caches() || !SmallBlockCache::Keep(m_CacheOwner, p, UsableSize(p)))
            FreeUntracked(p);
        return true;
    }

private:
    // A freed block is cached by its capacity, which the C library may round past the request's
    // class (its own size classes are coarser above some size). Requests of a class look up the
    // capacity that the C library was seen to give that class, so that its blocks come back.
    static size_t CapacityOfClass(size_t roundedSize)
    {
        const uint16_t seen = s_ClassCapacity[roundedSize / SmallBlockCache::kClassBytes - 1].load(std::memory_order_relaxed);
        return seen != 0 ? seen : roundedSize;
    }
    static void SeeCapacity(size_t roundedSize, void* block);
    static void FreeUntracked(void* p);
    static size_t UsableSize(const void* p);
    static inline std::atomic<uint16_t> s_ClassCapacity[SmallBlockCache::kClassCount] = {};

    static void* SystemAllocate(size_t size, int alignment);
    static void ReleaseCached(void* user, void* context);
    bool Caches() const
    {
#if ORVEX_SANITIZE
        return false; // the sanitizer sees each block come from and go to the C library
#else
        return m_CacheOwner >= 0;
#endif
    }

    AllocationBlockTable<LowLevelAllocator, true> m_Table;   // C library blocks lie on a 16-byte grid
    int m_CacheOwner;   // index of this allocator's lists in the thread caches; -1: no caching
};
