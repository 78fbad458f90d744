#pragma once
// Allocator behind the global new and delete: plain C library blocks. It keeps no counts, but
// records its block starts so that ownership is an exact answer for any address. No lock: the
// table is lock-free and the C library is thread-safe.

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

    AllocationBlockTable<LowLevelAllocator> m_Table;
};
