#include "Runtime/Allocator/BaseAllocator.h"

#include <atomic>

namespace
{
// Allocators are numbered in construction order. Each engine thread builds its own temporary
// allocator when it starts, so threads may take numbers at the same time.
std::atomic<uint32_t> gNextAllocatorNumber{0};
}

int HighestBit(uint32_t mask)
{
    static const int kNibbleHighestBit[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int base = 0;
    if (mask & 0xffff0000u)
    {
        base += 16;
        mask >>= 16;
    }
    if (mask & 0xff00u)
    {
        base += 8;
        mask >>= 8;
    }
    if (mask & 0xf0u)
    {
        base += 4;
        mask >>= 4;
    }
    const int nibble = kNibbleHighestBit[mask & 0xf];
    return nibble < 0 ? -1 : base + nibble;
}

BaseAllocator::BaseAllocator(const char* name) : m_Name(name), m_AllocatorNumber(gNextAllocatorNumber++) {}

BaseAllocator::~BaseAllocator() = default;

void BaseAllocator::RegisterAllocation(size_t size, size_t overhead)
{
    m_UsedBytes += size;
    m_OverheadBytes += overhead;
    m_NumAllocations += 1;
    if (m_UsedBytes > m_PeakUsedBytes)
        m_PeakUsedBytes = m_UsedBytes;
}

void BaseAllocator::RegisterDeallocation(size_t size, size_t overhead)
{
    m_UsedBytes -= size;
    m_OverheadBytes -= overhead;
    m_NumAllocations -= 1;
}
