#include "Runtime/Allocator/DefaultAllocator.h"
#include "Runtime/Allocator/DefaultAllocatorInline.h"

#include <cstring>

using namespace DefaultAllocatorDetail;

template <class LLAllocator>
OrvexDefaultAllocator<LLAllocator>::OrvexDefaultAllocator(const char* name)
    : BaseAllocator(name), m_UsedSlot(PerThreadCounts::TakeSlot(&m_Used)), m_BlocksSlot(PerThreadCounts::TakeSlot()),
      m_CacheOwner(SmallBlockCache::TakeOwner(&ReleaseCached, this)), m_PageOwner(SmallBlockMarks::TakeOwner())
{
    m_AllSlots = m_UsedSlot >= 0 && m_BlocksSlot >= 0;
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::UsedBytes() const
{
    int64_t used = m_Used.load(std::memory_order_relaxed);
    if (m_UsedSlot >= 0)
        used += PerThreadCounts::Sum(m_UsedSlot);
    // A thread may be moving its credit while this sums; a figure below zero is such a moment.
    return used > 0 ? static_cast<size_t>(used) : 0;
}

template <class LLAllocator>
uint64_t OrvexDefaultAllocator<LLAllocator>::BlocksFigure() const
{
    // Shares below zero (blocks freed on another thread than their own) sum to the figure.
    return static_cast<uint64_t>(m_BlocksSlot >= 0 ? PerThreadCounts::Sum(m_BlocksSlot) : m_Blocks.load(std::memory_order_relaxed));
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::OverheadBytes() const
{
    return static_cast<size_t>(BlocksFigure() & ((uint64_t(1) << kOverheadBits) - 1));
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::LiveAllocationCount() const
{
    return static_cast<size_t>(BlocksFigure() >> kOverheadBits);
}

template <class LLAllocator>
OrvexDefaultAllocator<LLAllocator>::~OrvexDefaultAllocator()
{
    if (m_CacheOwner >= 0)
        SmallBlockCache::DropOwner(m_CacheOwner);
    if (m_UsedSlot >= 0)
        PerThreadCounts::ClearExitTarget(m_UsedSlot);
}

template <class LLAllocator>
void OrvexDefaultAllocator<LLAllocator>::ReleaseCached(void* user, void* context)
{
    // A cached block keeps its mark or bit, which goes before the block may be reused.
    if (context)
        static_cast<OrvexDefaultAllocator*>(context)->Forget(user);
    FreeBase(static_cast<char*>(user) - ReadHeader(user).leadGap - kHeaderSize);
}

template <class LLAllocator>
char* OrvexDefaultAllocator<LLAllocator>::AllocateBase(size_t underlying, int alignment)
{
    if (Paged(underlying, alignment))
        if (void* block = SmallBlockPages::Allocate(underlying))
            return static_cast<char*>(block);
    return static_cast<char*>(LLAllocator::Malloc(underlying));
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::Allocate(size_t size, int alignment)
{
    if (!ValidRequest(size, alignment))
        return nullptr;
    const size_t underlying = UnderlyingSize(size, alignment);
    if (void* user = TakeCached(size, alignment, underlying))
        return user;
    char* base = AllocateBase(underlying, alignment);
    if (!base)
        return nullptr;
    void* user = WriteHeader(base, size, alignment);
    return Adopt(base, user, size, alignment);
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::AllocatePlaced(size_t size, size_t placeOffset)
{
    // The header keeps the period as the block's alignment, so that its gap and its overhead are
    // counted as those of any aligned block. An offset off the 16-byte grid takes the next one up.
    const int period = kPlacementPeriod;
    if (!ValidRequest(size, period))
        return nullptr;
    const size_t grid = 16;
    placeOffset = (placeOffset + grid - 1) & (period - grid);
    char* base = AllocateBase(UnderlyingSize(size, period), period);
    if (!base)
        return nullptr;
    void* user = WriteHeader(base, size, period, placeOffset);
    return Adopt(base, user, size, period);
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::Adopt(char* base, void* user, size_t size, int alignment)
{
    if (!Record(user))
    {
        FreeBase(base);
        return nullptr;
    }
    Count(size, alignment);
    return user;
}

template <class LLAllocator>
void OrvexDefaultAllocator<LLAllocator>::RaisePeak(int64_t used)
{
    const size_t value = used > 0 ? static_cast<size_t>(used) : 0;
    size_t peak = m_Peak.load(std::memory_order_relaxed);
    while (value > peak && !m_Peak.compare_exchange_weak(peak, value, std::memory_order_relaxed))
    {
    }
}

template <class LLAllocator>
void OrvexDefaultAllocator<LLAllocator>::Deallocate(void* p)
{
    if (p)
        TryDeallocate(p);
}

template <class LLAllocator>
bool OrvexDefaultAllocator<LLAllocator>::TryDeallocate(void* p)
{
    return Release(p);
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::Reallocate(void* p, size_t size, int alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (!ValidRequest(size, alignment))
        return nullptr;
    const Header old = ReadHeader(p);
    char* oldBase = static_cast<char*>(p) - old.leadGap - kHeaderSize;
    // The C library can only resize its own blocks, and a small one goes to the pages.
    if (SmallBlockPages::Owns(oldBase) || Paged(UnderlyingSize(size, alignment), alignment))
        return ReallocateByCopy(p, old, size, alignment);

    // Take the old pointer out of the table first: once realloc has run, its address may be handed
    // out again to another thread before the table would be updated.
    m_Table.Remove(p);
    char* base = static_cast<char*>(LLAllocator::Realloc(oldBase, UnderlyingSize(size, alignment)));
    if (!base)
    {
        m_Table.Insert(p);
        return nullptr;
    }
    const size_t leadGap = LeadGapFor(base, alignment);
    if (leadGap != old.leadGap)
        memmove(base + leadGap + kHeaderSize, base + old.leadGap + kHeaderSize, old.size < size ? old.size : size);
    void* user = WriteHeader(base, size, alignment);

    Uncount(old.size, old.alignment);
    return Adopt(base, user, size, alignment);
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::ReallocateByCopy(void* p, const Header& old, size_t size, int alignment)
{
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, old.size < size ? old.size : size);
    Release(p);
    return moved;
}

template <class LLAllocator>
bool OrvexDefaultAllocator<LLAllocator>::Contains(const void* p)
{
    return IsOwnLiveBlock(p);
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::BlockSize(const void* p)
{
    return ReadHeader(p).size;
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::UsedBytesWithOverhead() const
{
    return UsedBytes() + OverheadBytes() + m_Table.TableBytes();
}

template class OrvexDefaultAllocator<LowLevelAllocator>;
