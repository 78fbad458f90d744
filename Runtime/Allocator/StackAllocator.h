#pragma once
// Per-thread temporary allocator: allocations are stacked in one block; a block that does not fit
// goes to the heap under "TempOverflow". Frees out of order are deferred until the blocks above
// them go. Used only by its own thread, so it takes no lock.

#include "Runtime/Allocator/BaseAllocator.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    size_t BlockSize(const void* p) override;

    // Header words before each allocation: size << 1 | freed, previous allocation, raw start.
    // Two of them are pointers, so each word has the pointer's size: 24 bytes on a 64-bit host
    // (12 with 32-bit pointers), which is also the overhead each allocation counts.
    static const size_t kHeaderWords = 3;
    static const size_t kHeaderBytes = kHeaderWords * sizeof(void*);

    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }
    const char* BlockStart() const { return m_Block; }

private:
    struct Header
    {
        size_t sizeWord;
        char* previous;
        char* rawStart;
    };
    static Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderBytes); }
    static size_t SizeOf(const void* p) { return HeaderOf(p)->sizeWord >> 1; }
    static bool IsFreed(const void* p) { return (HeaderOf(p)->sizeWord & 1) != 0; }
    static size_t HeaderSpace(int alignment);
    char* NextPosition() const;
    void ReleaseTop();

    char* m_Block;
    size_t m_BlockSize;
    char* m_LastAlloc = nullptr;
    // Allocations marked freed and not yet released: while there are none, a free of the top
    // need not read the header of the allocation below it (a cache miss on each overflow block).
    size_t m_DeferredFrees = 0;
};
