#pragma once
// Allocator behind the global new and delete: small blocks from the engine's size-class pages,
// the others plain C library blocks. It keeps no counts, but knows its live blocks exactly, so
// that ownership is an exact answer for any address. A paged block is known by its address
// alone: it lies in the pages' range, its capacity is its chunk's, and the pages' marks tell
// the live blocks of this allocator. C library blocks are recorded in a block
// table. No lock: the marks and the table are written with plain stores, the pages keep their
// own per-thread lists, and the C library is thread-safe.

#include "Runtime/Allocator/AllocationBlockTable.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/SmallBlockMarks.h"
#include "Runtime/Allocator/SmallBlockPages.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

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

    // The global new and delete of small blocks take these first: a block of the pages without
    // the memory manager's dispatch, null when there is none (Allocate then does the rest).
    void* AllocateCached(size_t size)
    {
        if (size - 1 >= SmallBlockPages::kMaxCapacity || !Pages())
            return nullptr;
        void* p = SmallBlockPages::Allocate((size + SmallBlockPages::kClassBytes - 1) & ~size_t(SmallBlockPages::kClassBytes - 1));
        if (__builtin_expect(p != nullptr, 1))
            SmallBlockMarks::Mark(p, m_Owner);
        return p;
    }
    // Frees a block of this allocator (false when it is none of its blocks): the body of
    // TryDeallocate, which the global delete takes without the manager's dispatch.
    bool Release(void* p)
    {
        if (SmallBlockPages::Owns(p))
        {
            if (!IsLivePaged(p))
                return false;
            // A block freed again after this is refused. Two threads freeing one block at once is
            // the program's race on that block, which no mark can settle.
            SmallBlockMarks::Clear(p);
            SmallBlockPages::Free(p);
            return true;
        }
        if (!m_Table.Remove(p))
            return false;
        free(p);
        return true;
    }

private:
    bool Pages() const
    {
#if ORVEX_SANITIZE
        return false; // the sanitizer sees each block come from and go to the C library
#else
        return m_Owner != 0;
#endif
    }
    bool IsLivePaged(const void* p) const { return m_Owner != 0 && SmallBlockMarks::IsMarked(p, m_Owner); }
    static size_t UsableSize(const void* p);
    static void* SystemAllocate(size_t size, int alignment);

    AllocationBlockTable<LowLevelAllocator, true> m_Table;   // C library blocks lie on a 16-byte grid
    uint8_t m_Owner;   // this allocator's code in the pages' marks; 0: no paged blocks
};
