#pragma once
// The default heap allocator: C library blocks with an 8-byte header before the user pointer, and
// a block table that answers for any address whether it is one of this allocator's blocks.

#include <pthread.h>

#include "Runtime/Allocator/AllocationBlockTable.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"

template <class LLAllocator>
class OrvexDefaultAllocator : public BaseAllocator
{
public:
    enum
    {
        kHeaderSize = 8,
        kHeaderMarker = 0x0DF,
        // The header keeps 31 bits of the size, 4 bits of log2 alignment and a 16-bit lead gap.
        kMaxAlignment = 1 << 15,
    };
    static const size_t kMaxSize = (size_t(1) << 31) - 1;

    explicit OrvexDefaultAllocator(const char* name);
    ~OrvexDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) override;
    size_t BlockSize(const void* p) override;
    void* ResolvePointer(void* p) override { return p; }
    size_t UsedBytesWithOverhead() const override;

    struct Header
    {
        size_t size;
        size_t leadGap;
        int alignment;
        uint16_t allocatorNumber;
        uint16_t marker;
    };
    static Header ReadHeader(const void* p);

private:
    static bool ValidRequest(size_t size, int alignment);
    static size_t UnderlyingSize(size_t size, int alignment) { return size + alignment + 7; }
    static size_t LeadGapFor(const char* base, int alignment);
    void* WriteHeader(char* base, size_t size, int alignment);
    // Enters a fresh block into the table and the statistics (the mutex is held); frees it and
    // gives null when the table cannot take it.
    void* AdoptLocked(char* base, void* user, size_t size, int alignment);

    AllocationBlockTable<LLAllocator> m_Table;
    pthread_mutex_t m_Mutex;
};

extern template class OrvexDefaultAllocator<LowLevelAllocator>;
