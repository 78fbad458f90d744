#pragma once
// Per-thread temporary allocator: allocations are stacked in one block. When the block is full,
// further allocations are stacked in overflow segments taken from the heap under "TempOverflow",
// each segment going back as soon as nothing in it is held any more. Frees out of order are
// deferred until the blocks above them go. Used only by its own thread, so it takes no lock.
//
// Segments rather than a heap block per allocation: temporary blocks come and go in stack order,
// so an overflow allocation then costs what one in the block does (pointer arithmetic, one
// header), and the blocks of a long run of them lie in address order instead of spread over the
// heap's size classes, where releasing them read a cold header per block.
//
// Emptied segments of the usual size wait as spares for the next overflow, so that a thread that
// overflows again and again does not take and return the same memory from the heap each time
// (each time a large block, which makes the C library merge its small free blocks). When the
// stack is back in its block, the spares past the most segments this overflow used, or half the
// number kept before if that is more, go back: memory held after a burst drains as later
// overflows stay smaller.

#include "Runtime/Allocator/BaseAllocator.h"

class StackAllocator final : public BaseAllocator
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
    // The smallest overflow segment; a thread's segments are at least its block's size.
    static constexpr size_t kMinSegmentBytes = 64 * 1024;

    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }
    const char* BlockStart() const { return m_Block; }
    // Bytes of the overflow segments held now, spares included (for tests).
    size_t SegmentBytes() const;

    // The memory manager's path for a temporary label: a free of the most recent allocation
    // (the usual order) without the ownership walk.
    __attribute__((always_inline)) bool Release(void* p)
    {
        if (__builtin_expect(p == m_LastAlloc && p != nullptr, 1))
        {
            DeallocateTop(p);
            return true;
        }
        return TryDeallocate(p);
    }

private:
    struct Header
    {
        size_t sizeWord;
        char* previous;
        char* rawStart;
    };
    // At the start of each overflow segment: the segment below it and the segment's end.
    struct Segment
    {
        Segment* below;
        char* end;
    };
    static Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderBytes); }
    static size_t SizeOf(const void* p) { return HeaderOf(p)->sizeWord >> 1; }
    static bool IsFreed(const void* p) { return (HeaderOf(p)->sizeWord & 1) != 0; }
    static bool InSegment(const Segment* segment, const void* p)
    {
        return p >= reinterpret_cast<const char*>(segment) && p < segment->end;
    }
    static char* SegmentStart(Segment* segment) { return reinterpret_cast<char*>(segment + 1); }
    static size_t HeaderSpace(int alignment);
    char* NextPosition() const;
    // The end of the space the next allocation is stacked in: the block's, or the top segment's.
    const char* RegionEnd() const { return m_Segment ? m_Segment->end : m_Block + m_BlockSize; }
    size_t UsualSegmentBytes() const { return m_BlockSize > kMinSegmentBytes ? m_BlockSize : kMinSegmentBytes; }
    char* PushSegment(size_t total, int alignment);
    Segment* TakeSegment(size_t bytes);
    void PopSegment();
    void ReleaseSpares(size_t keep);
    void DeallocateTop(void* p);
    void ReleaseTop();

    char* m_Block;
    size_t m_BlockSize;
    char* m_LastAlloc = nullptr;
    // The segment the most recent allocation lies in (null while it lies in the block).
    Segment* m_Segment = nullptr;
    Segment* m_Spares = nullptr;   // linked through their below field
    size_t m_SpareCount = 0;
    size_t m_SpareLimit = 0;
    size_t m_SegmentCount = 0;     // segments in use
    size_t m_OverflowDepth = 0;    // the most segments in use since the stack was last in its block
    // Allocations marked freed and not yet released: while there are none, a free of the top
    // need not read the header of the allocation below it.
    size_t m_DeferredFrees = 0;
};
