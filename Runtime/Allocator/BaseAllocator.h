#pragma once
// Interface of every allocator the memory manager routes to.

#include <cstddef>
#include <cstdint>

// Index of the highest set bit, -1 for 0.
int HighestBit(uint32_t mask);

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();

    virtual void* Allocate(size_t size, int alignment) = 0;
    // A block of 16-byte alignment whose address lies placeOffset bytes past a multiple of
    // kPlacementPeriod, where the allocator can place it so; the others ignore the placement.
    enum { kPlacementPeriod = 4096 };
    virtual void* AllocatePlaced(size_t size, size_t placeOffset) { return Allocate(size, 16); }
    virtual void* Reallocate(void* p, size_t size, int alignment) { return nullptr; }
    virtual void Deallocate(void* p) = 0;
    virtual bool Contains(const void* p) = 0;
    // Frees the block when it is one of this allocator's; false (and nothing done) otherwise.
    virtual bool TryDeallocate(void* p)
    {
        if (!Contains(p))
            return false;
        Deallocate(p);
        return true;
    }
    virtual bool IsActive() { return true; }

    virtual size_t UsedBytes() const { return m_UsedBytes; }
    virtual size_t UsedBytesWithOverhead() const { return m_UsedBytes + m_OverheadBytes; }
    virtual size_t ReservedBytes() const { return m_ReservedBytes; }
    virtual size_t PeakUsedBytes() const { return m_PeakUsedBytes; }

    // Bucket j counts blocks of 2^j to 2^(j+1)-1 bytes; the allocators here keep none.
    virtual void UsedBlockHistogram(uint32_t* counts, int bucketCount) {}
    virtual void FreeBlockHistogram(uint32_t* counts, int bucketCount) {}

    // Requested size of a live block.
    virtual size_t BlockSize(const void* p) { return 0; }
    virtual void* ResolvePointer(void* p) { return nullptr; }
    virtual bool IsThreadShared() const { return true; }
    virtual const char* Name() const { return m_Name; }

    uint32_t AllocatorNumber() const { return m_AllocatorNumber; }
    virtual size_t OverheadBytes() const { return m_OverheadBytes; }
    virtual size_t LiveAllocationCount() const { return m_NumAllocations; }

protected:
    void RegisterAllocation(size_t size, size_t overhead);
    void RegisterDeallocation(size_t size, size_t overhead);

    const char* m_Name;
    uint32_t m_AllocatorNumber;
    size_t m_UsedBytes = 0;
    size_t m_ReservedBytes = 0;
    size_t m_OverheadBytes = 0;
    size_t m_PeakUsedBytes = 0;
    size_t m_NumAllocations = 0;
};
