/*
 * Hands out memory in stack order from one fixed block, and from a chain of heap segments once the
 * top region has no room. A header before each allocation links to the one below, across regions
 * too, and m_LastAlloc is the top from which the next position follows. Freeing the top moves it
 * down at once; freeing a lower allocation just marks its header, and the space comes back when
 * the top reaches it. Emptied segments of the usual size wait as spares for the next overflow.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kSource = "Runtime/Allocator/StackAllocator";

// Needs a power of two: 20 at alignment 16 gives 35 & ~15 = 32.
uintptr_t RoundUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~(uintptr_t(alignment) - 1); }

bool ValidAlignment(int alignment) { return alignment > 0 && (alignment & (alignment - 1)) == 0; }

// (size + headerSpace) rounded up to the alignment, false when it does not fit in size_t.
bool TotalSize(size_t size, size_t headerSpace, size_t alignment, size_t& total)
{
    // Leaves room for the alignment too, so that the rounding below cannot wrap.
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

StackAllocator::~StackAllocator()
{
    // Popping may move segments to the spares, so the spares are released after this loop.
    while (m_Segment)
        PopSegment();
    ReleaseSpares(0);
    LowLevelAllocator::Free(m_Block);
}

// A multiple of the alignment, so an aligned start gives an aligned user pointer behind the
// header.
size_t StackAllocator::HeaderSpace(int alignment) { return RoundUp(kHeaderBytes, alignment); }

char* StackAllocator::NextPosition() const
{
    if (!m_LastAlloc)
        return m_Block;
    return m_LastAlloc + SizeOf(m_LastAlloc);
}

size_t StackAllocator::SegmentBytes() const
{
    // Counts spares as well as segments in use, each with its own Segment header.
    size_t bytes = 0;
    for (const Segment* list : {m_Segment, m_Spares})
        for (const Segment* segment = list; segment; segment = segment->below)
            bytes += size_t(segment->end - reinterpret_cast<const char*>(segment));
    return bytes;
}

// A new top segment with room for an allocation of the total at the alignment; returns where the
// allocation's header space starts, null when the heap has no room.
char* StackAllocator::PushSegment(size_t total, int alignment)
{
    // Keeps the sum below from wrapping to a small segment size.
    if (total > SIZE_MAX - sizeof(Segment) - size_t(alignment))
        return nullptr;
    // The fit test wants the allocation strictly shorter than the room left.
    const size_t needed = sizeof(Segment) + total + size_t(alignment);
    Segment* segment = TakeSegment(needed > UsualSegmentBytes() ? needed : UsualSegmentBytes());
    if (!segment)
        return nullptr;
    segment->below = m_Segment;
    m_Segment = segment;
    if (++m_SegmentCount > m_OverflowDepth)
        m_OverflowDepth = m_SegmentCount;
    // Rounding skips at most alignment - 1 bytes, 63 for 64, and the needed size counted the full
    // alignment.
    return reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(SegmentStart(segment)), alignment));
}

StackAllocator::Segment* StackAllocator::TakeSegment(size_t bytes)
{
    // Spares all have the usual size and keep their end from when they were made; a larger request
    // goes to the heap even while spares wait.
    if (m_Spares && bytes == UsualSegmentBytes())
    {
        Segment* spare = m_Spares;
        m_Spares = spare->below;
        --m_SpareCount;
        return spare;
    }
    Segment* segment = static_cast<Segment*>(
        AllocateAlignedWithLabel(bytes, kDefaultMemoryAlignment, kMemTempOverflow, kAllocateOptionNone, kSource, __LINE__));
    if (segment)
        segment->end = reinterpret_cast<char*>(segment) + bytes;
    return segment;
}

void StackAllocator::PopSegment()
{
    Segment* segment = m_Segment;
    m_Segment = segment->below;
    --m_SegmentCount;
    // Oversized segments go straight back to the heap, which keeps every spare interchangeable.
    if (size_t(segment->end - reinterpret_cast<char*>(segment)) == UsualSegmentBytes())
    {
        segment->below = m_Spares;
        m_Spares = segment;
        ++m_SpareCount;
    }
    else
        ReleaseWithLabel(segment, kMemTempOverflow);
    if (m_Segment)
        return;
    // Back in the block: the overflow is over.
    m_SpareLimit = m_OverflowDepth > m_SpareLimit / 2 ? m_OverflowDepth : m_SpareLimit / 2;
    m_OverflowDepth = 0;
    ReleaseSpares(m_SpareLimit);
}

void StackAllocator::ReleaseSpares(size_t keep)
{
    while (m_SpareCount > keep)
    {
        Segment* spare = m_Spares;
        m_Spares = spare->below;
        --m_SpareCount;
        ReleaseWithLabel(spare, kMemTempOverflow);
    }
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
    const char* end = RegionEnd();
    // The first test keeps the difference from going negative when rounding passes the end. A
    // total of 256 with exactly 256 bytes left does not fit.
    const bool fits = start < end && total < static_cast<size_t>(end - start);
    if (!fits && !(start = PushSegment(total, alignment)))
        return nullptr;
    char* user = start + headerSpace;
    Header* header = HeaderOf(user);
    // The shift frees bit 0 for the freed mark: a size of 40 is stored as 80, and as 81 once
    // marked.
    header->sizeWord = size << 1;
    header->previous = m_LastAlloc;
    header->rawStart = start;
    m_LastAlloc = user;
    RegisterAllocation(size, kHeaderBytes);
    return user;
}

void StackAllocator::ReleaseTop()
{
    // The header may lie in the segment popped below, so the link is read first.
    m_LastAlloc = HeaderOf(m_LastAlloc)->previous;
    // A segment holds at least the allocation it was made for: it empties with the top.
    if (m_Segment && !(m_LastAlloc && InSegment(m_Segment, m_LastAlloc)))
        PopSegment();
}

void StackAllocator::DeallocateTop(void* p)
{
    // A marked allocation already left the usage counts, so just its deferred entry is dropped.
    if (IsFreed(p))
        --m_DeferredFrees;
    else
        RegisterDeallocation(SizeOf(p), kHeaderBytes);
    ReleaseTop();
    // With A, B and C stacked, freeing B marks it; freeing C then releases C and B, and A becomes
    // the top. The counter ends the walk as soon as no marks remain.
    while (m_DeferredFrees != 0 && m_LastAlloc && IsFreed(m_LastAlloc))
    {
        --m_DeferredFrees;
        ReleaseTop();
    }
}

void StackAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    if (p == m_LastAlloc)
        return DeallocateTop(p);
    // Freeing a marked allocation again while it is below the top changes nothing.
    if (!IsFreed(p))
    {
        RegisterDeallocation(SizeOf(p), kHeaderBytes);
        ++m_DeferredFrees;
        HeaderOf(p)->sizeWord |= 1;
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

    // Just the top can change size in place, as nothing lies above it.
    if (p == m_LastAlloc && aligned)
    {
        const char* next = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(NextPosition()), alignment));
        const char* end = RegionEnd();
        const size_t room = next < end ? static_cast<size_t>(end - next) : 0;
        // Room is counted from the rounded next position, so the test is slightly strict: an old
        // size of 100 with 88 bytes of room stays in place for sizes up to 187. Shrinking passes
        // even with no room.
        if (size < oldSize + room)
        {
            Header* header = HeaderOf(p);
            header->sizeWord = (size << 1) | (header->sizeWord & 1);
            // No allocation is registered on this path, so the used and peak bytes are adjusted by
            // hand.
            m_UsedBytes = m_UsedBytes - oldSize + size;
            if (m_UsedBytes > m_PeakUsedBytes)
                m_PeakUsedBytes = m_UsedBytes;
            return p;
        }
    }

    // On failure p stays allocated and unchanged.
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize < size ? oldSize : size);
    // The new allocation is now the top, so this marks p, and its space returns after the new one
    // is freed.
    Deallocate(p);
    return moved;
}

bool StackAllocator::Contains(const void* p)
{
    // With nothing allocated no address is held, not even one inside the block.
    if (!m_LastAlloc)
        return false;
    if (InBlock(p))
        return true;
    // In the top segment only what lies below the end of the most recent allocation is held.
    for (const Segment* segment = m_Segment; segment; segment = segment->below)
        if (InSegment(segment, p))
            return segment != m_Segment || p < NextPosition();
    return false;
}

// The size last asked for, without header or padding; p must be a pointer this allocator returned,
// since its header is read.
size_t StackAllocator::BlockSize(const void* p) { return SizeOf(p); }
