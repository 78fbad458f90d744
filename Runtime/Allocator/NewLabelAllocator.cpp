#include "Runtime/Allocator/NewLabelAllocator.h"
#include "Runtime/Allocator/SmallBlockCache.h"
#include "Runtime/Allocator/SmallBlockPages.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>


namespace
{
// The C library's blocks are aligned to this already.
const int kSystemAlignment = 16;

// The block table keeps a mark per 16 bytes: requests in whole 16-byte units make every C library
// hand out blocks on that grid (some give 8-byte aligned blocks for the smallest sizes).
size_t WholeUnits(size_t size)
{
    if (size == 0)
        return kSystemAlignment;
    return size <= ~size_t(0) - (kSystemAlignment - 1) ? (size + kSystemAlignment - 1) & ~size_t(kSystemAlignment - 1) : size;
}
} // namespace

void IphoneNewLabelAllocator::SeeCapacity(size_t roundedSize, void* block)
{
    std::atomic<uint16_t>& seen = s_ClassCapacity[roundedSize / SmallBlockCache::kClassBytes - 1];
    if (seen.load(std::memory_order_relaxed) == 0)
    {
        const size_t capacity = malloc_usable_size(block) & ~size_t(SmallBlockCache::kClassBytes - 1);
        if (capacity <= SmallBlockCache::kMaxCapacity)
            seen.store(uint16_t(capacity), std::memory_order_relaxed);
    }
}

void IphoneNewLabelAllocator::FreeUntracked(void* p)
{
    if (SmallBlockPages::Owns(p))
        SmallBlockPages::Free(p);
    else
        free(p);
}

size_t IphoneNewLabelAllocator::UsableSize(const void* p)
{
    return SmallBlockPages::Owns(p) ? SmallBlockPages::CapacityOf(p) : malloc_usable_size(const_cast<void*>(p));
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : BaseAllocator(name), m_CacheOwner(SmallBlockCache::TakeOwner(&ReleaseCached, nullptr))
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator()
{
    if (m_CacheOwner >= 0)
        SmallBlockCache::DropOwner(m_CacheOwner);
}

void IphoneNewLabelAllocator::ReleaseCached(void* user, void*) { FreeUntracked(user); }

void* IphoneNewLabelAllocator::SystemAllocate(size_t size, int alignment)
{
    if (alignment <= kSystemAlignment)
        return malloc(size);
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<size_t>(alignment), size) != 0)
        return nullptr;
    return p;
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    const bool small = size != 0 && size <= SmallBlockCache::kMaxCapacity && alignment <= kSystemAlignment && Caches();
    if (small)
    {
        if (void* cached = AllocateCached(size))
            return cached;
        // Small requests take their class's size, so that a freed block serves every later
        // request of the class.
        size = SmallBlockCache::RoundedSize(size);
    }
    void* p = small ? SmallBlockPages::Allocate(size) : nullptr;
    if (!p)
    {
        if (!(p = SystemAllocate(WholeUnits(size), alignment)))
            return nullptr;
        if (small)
            SeeCapacity(size, p);
    }
    if (!m_Table.Insert(p))
    {
        FreeUntracked(p);
        return nullptr;
    }
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (!p)
        return Allocate(size, alignment);
    // realloc keeps only the C library's own alignment, and resizes only its own blocks.
    if (alignment > kSystemAlignment || SmallBlockPages::Owns(p))
    {
        void* moved = Allocate(size, alignment);
        if (!moved)
            return nullptr;
        const size_t old = UsableSize(p);
        memcpy(moved, p, old < size ? old : size);
        Deallocate(p);
        return moved;
    }
    m_Table.Remove(p);
    void* moved = realloc(p, WholeUnits(size));
    if (!moved)
    {
        m_Table.Insert(p);
        return nullptr;
    }
    if (!m_Table.Insert(moved))
    {
        free(moved);
        return nullptr;
    }
    return moved;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (p)
        TryDeallocate(p);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p) { return Release(p); }

bool IphoneNewLabelAllocator::Contains(const void* p)
{
    return m_Table.Contains(p);
}

size_t IphoneNewLabelAllocator::BlockSize(const void* p) { return UsableSize(p); }
