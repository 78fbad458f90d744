#pragma once
// Allocator behind the global new and delete: plain C library blocks. It keeps no counts, but
// records its block starts so that ownership is an exact answer for any address. No lock: the
// table is lock-free, the C library is thread-safe, and small freed blocks wait in the freeing
// thread's cache (out of the table) for the next small allocation.

#include "Runtime/Allocator/AllocationBlockTable.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"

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

private:
    static void* SystemAllocate(size_t size, int alignment);
    static void ReleaseCached(void* user, void* context);
    bool Caches() const;

    AllocationBlockTable<LowLevelAllocator> m_Table;
    int m_CacheOwner;   // index of this allocator's lists in the thread caches; -1: no caching
};
