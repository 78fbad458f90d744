#include "Runtime/Allocator/StackAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/AllocatorReports.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kSource = "Runtime/Allocator/StackAllocator";

uintptr_t RoundUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~(uintptr_t(alignment) - 1); }

bool ValidAlignment(int alignment) { return alignment > 0 && (alignment & (alignment - 1)) == 0; }

// (size + headerSpace) rounded up to the alignment, false when it does not fit in size_t.
bool TotalSize(size_t size, size_t headerSpace, size_t alignment, size_t& total)
{
    if (size > SIZE_MAX - headerSpace - alignment)
        return false;
    total = RoundUp(size + headerSpace, alignment);
    return true;
}
} // namespace

StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name), m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize))), m_BlockSize(blockSize)
{
    if (!m_Block)
        m_BlockSize = 0;
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator() { LowLevelAllocator::Free(m_Block); }

size_t StackAllocator::HeaderSpace(int alignment) { return RoundUp(kHeaderBytes, alignment); }

char* StackAllocator::NextPosition() const
{
    if (!m_LastAlloc)
        return m_Block;
    return m_LastAlloc + SizeOf(m_LastAlloc);
}

void* StackAllocator::Allocate(size_t size, int alignment)
{
    if (!ValidAlignment(alignment))
        return nullptr;
    const size_t headerSpace = HeaderSpace(alignment);
    size_t total;
    if (!TotalSize(size, headerSpace, alignment, total))
        return nullptr;

    char* start = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(NextPosition()), alignment));
    const bool fits = InBlock(start) && total < static_cast<size_t>(m_Block + m_BlockSize - start);
    if (!fits)
    {
        start = static_cast<char*>(AllocateAlignedWithLabel(total, alignment, kMemTempOverflow, kAllocateOptionNone, kSource, __LINE__));
        if (!start)
            return nullptr;
    }
    char* user = start + headerSpace;
    Header* header = HeaderOf(user);
    header->sizeWord = size << 1;
    header->previous = m_LastAlloc;
    header->rawStart = start;
    m_LastAlloc = user;
    RegisterAllocation(size, kHeaderBytes);
    return user;
}

void StackAllocator::ReleaseTop()
{
    char* top = m_LastAlloc;
    Header* header = HeaderOf(top);
    m_LastAlloc = header->previous;
    // Temporary blocks mostly go in reverse order: the new top is likely the next one freed, and
    // an overflow block's header and its heap block's lie a cache line apart.
    if (m_LastAlloc && !InBlock(m_LastAlloc))
    {
        __builtin_prefetch(HeaderOf(m_LastAlloc), 1);
        __builtin_prefetch(reinterpret_cast<char*>(HeaderOf(m_LastAlloc)) - 2 * sizeof(void*), 1);
    }
    if (!InBlock(top))
        ReleaseWithLabel(header->rawStart, kMemTempOverflow);
}

void StackAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    if (!IsFreed(p))
        RegisterDeallocation(SizeOf(p), kHeaderBytes);
    if (p != m_LastAlloc)
    {
        if (!IsFreed(p))
            ++m_DeferredFrees;
        HeaderOf(p)->sizeWord |= 1;
        return;
    }
    if (IsFreed(p))
        --m_DeferredFrees;
    ReleaseTop();
    while (m_DeferredFrees != 0 && m_LastAlloc && IsFreed(m_LastAlloc))
    {
        --m_DeferredFrees;
        ReleaseTop();
    }
}

void* StackAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (!ValidAlignment(alignment))
        return nullptr;
    const size_t oldSize = SizeOf(p);
    const bool aligned = (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;

    if (p == m_LastAlloc && InBlock(p) && aligned)
    {
        char* next = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(NextPosition()), alignment));
        const char* end = m_Block + m_BlockSize;
        const size_t room = next < end ? static_cast<size_t>(end - next) : 0;
        if (size < oldSize + room)
        {
            Header* header = HeaderOf(p);
            header->sizeWord = (size << 1) | (header->sizeWord & 1);
            m_UsedBytes = m_UsedBytes - oldSize + size;
            if (m_UsedBytes > m_PeakUsedBytes)
                m_PeakUsedBytes = m_UsedBytes;
            return p;
        }
    }

    if (InBlock(p))
    {
        void* moved = Allocate(size, alignment);
        if (!moved)
            return nullptr;
        memcpy(moved, p, oldSize < size ? oldSize : size);
        Deallocate(p);
        return moved;
    }

    // An overflow block: resize it on the heap and repair the chain that points at it.
    Header* oldHeader = HeaderOf(p);
    const size_t oldOffset = static_cast<char*>(p) - oldHeader->rawStart;
    // Never shrink the header space: the data then only moves forward, inside the new block.
    const size_t headerSpace = HeaderSpace(alignment) > oldOffset ? HeaderSpace(alignment) : oldOffset;
    size_t total;
    if (!TotalSize(size, headerSpace, alignment, total))
        return nullptr;
    char* start = static_cast<char*>(ReallocateAlignedWithLabel(oldHeader->rawStart, total, alignment, kMemTempOverflow,
                                                                kAllocateOptionNone, kSource, __LINE__));
    if (!start)
        return nullptr;
    char* user = start + headerSpace;
    if (headerSpace != oldOffset)
        memmove(start + headerSpace - kHeaderBytes, start + oldOffset - kHeaderBytes,
                kHeaderBytes + (oldSize < size ? oldSize : size));
    Header* header = HeaderOf(user);
    header->sizeWord = (size << 1) | (header->sizeWord & 1);
    header->rawStart = start;

    if (p == m_LastAlloc)
    {
        m_LastAlloc = user;
    }
    else
    {
        char* walk = m_LastAlloc;
        while (walk && !InBlock(walk) && HeaderOf(walk)->previous != p)
            walk = HeaderOf(walk)->previous;
        if (walk && !InBlock(walk))
            HeaderOf(walk)->previous = user;
        else
            ReportMemoryError("Allocation no found in temp allocation list", kSource, __LINE__);
    }
    if (!IsFreed(user))
    {
        m_UsedBytes = m_UsedBytes - oldSize + size;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
    }
    return user;
}

bool StackAllocator::Contains(const void* p)
{
    if (!m_LastAlloc)
        return false;
    if (InBlock(p))
        return true;
    for (char* walk = m_LastAlloc; walk && !InBlock(walk); walk = HeaderOf(walk)->previous)
        if (walk == p)
            return true;
    return false;
}

size_t StackAllocator::BlockSize(const void* p) { return SizeOf(p); }
