#include "Runtime/Allocator/NewLabelAllocator.h"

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

size_t IphoneNewLabelAllocator::UsableSize(const void* p)
{
    return SmallBlockPages::Owns(p) ? SmallBlockPages::CapacityOf(p) : malloc_usable_size(const_cast<void*>(p));
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name) : BaseAllocator(name), m_Owner(SmallBlockMarks::TakeOwner()) {}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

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
    if (alignment <= kSystemAlignment)
        if (void* paged = AllocateCached(size))
            return paged;
    void* p = SystemAllocate(WholeUnits(size), alignment);
    if (p && !m_Table.Insert(p))
    {
        free(p);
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
    return SmallBlockPages::Owns(p) ? IsLivePaged(p) : m_Table.Contains(p);
}

size_t IphoneNewLabelAllocator::BlockSize(const void* p) { return UsableSize(p); }
