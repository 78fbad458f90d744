#pragma once
// The allocation path of the default allocator that the memory manager's entry points inline:
// a block from the calling thread's cache, its header and the counts. Included by the allocator
// itself and by the manager.

#include "Runtime/Allocator/DefaultAllocator.h"
#include "Runtime/Allocator/PerThreadCounts.h"
#include "Runtime/Allocator/SmallBlockCache.h"
#include "Runtime/Allocator/SmallBlockMarks.h"
#include "Runtime/Allocator/SmallBlockPages.h"

#include <cstring>

namespace DefaultAllocatorDetail
{
// Freed bytes a thread may keep as credit; above it, all but half goes back to the shared figure.
constexpr int64_t kMaxUsedCredit = 256 * 1024;
// Allocated bytes a thread may owe the shared figure; above it, it pays all of them at once.
constexpr int64_t kMaxUsedDebit = 256 * 1024;

inline uint16_t ReadU16(const char* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

inline void WriteU16(char* p, uint16_t v) { memcpy(p, &v, 2); }
} // namespace DefaultAllocatorDetail

template <class LLAllocator>
__attribute__((always_inline)) inline void* OrvexDefaultAllocator<LLAllocator>::AllocateCached(size_t size, int alignment)
{
    if (!ValidRequest(size, alignment))
        return nullptr;
    const size_t underlying = UnderlyingSize(size, alignment);
    return TakeCached(size, alignment, underlying);
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::ValidRequest(size_t size, int alignment)
{
    // Checked so that size + alignment + 7 and the low-level prefix cannot wrap.
    return size != 0 && size <= kMaxSize && alignment > 0 && alignment <= kMaxAlignment &&
           (alignment & (alignment - 1)) == 0;
}

template <class LLAllocator>
__attribute__((always_inline)) inline size_t OrvexDefaultAllocator<LLAllocator>::UnderlyingSize(size_t size, int alignment)
{
    return SmallBlockCache::RoundedSize(size + alignment + 7);
}

template <class LLAllocator>
__attribute__((always_inline)) inline size_t OrvexDefaultAllocator<LLAllocator>::LeadGapFor(const char* base, int alignment, size_t placeOffset)
{
    const uintptr_t user = reinterpret_cast<uintptr_t>(base) + kHeaderSize;
    return (placeOffset - user) & (alignment - 1);
}

template <class LLAllocator>
__attribute__((always_inline)) inline void* OrvexDefaultAllocator<LLAllocator>::WriteHeader(char* base, size_t size, int alignment, size_t placeOffset)
{
    const size_t leadGap = LeadGapFor(base, alignment, placeOffset);
    char* user = base + leadGap + kHeaderSize;
    char* header = user - kHeaderSize;
    DefaultAllocatorDetail::WriteU16(header + 0, static_cast<uint16_t>(((size & 0x7fff) << 1) | (leadGap != 0 ? 1 : 0)));
    DefaultAllocatorDetail::WriteU16(header + 2, static_cast<uint16_t>((size >> 15) & 0xffff));
    DefaultAllocatorDetail::WriteU16(header + 4, static_cast<uint16_t>(m_AllocatorNumber & 0xffff));
    if (leadGap != 0)
        DefaultAllocatorDetail::WriteU16(header - 2, static_cast<uint16_t>(leadGap));
    SetMarker(user, kHeaderMarker, alignment);
    return user;
}

template <class LLAllocator>
__attribute__((always_inline)) inline typename OrvexDefaultAllocator<LLAllocator>::Header OrvexDefaultAllocator<LLAllocator>::ReadHeader(const void* p)
{
    const char* header = static_cast<const char*>(p) - kHeaderSize;
    const uint16_t w0 = DefaultAllocatorDetail::ReadU16(header + 0);
    const uint16_t w1 = DefaultAllocatorDetail::ReadU16(header + 2);
    const uint16_t w3 = MarkerWord(p).load(std::memory_order_acquire);
    Header h;
    h.size = (static_cast<size_t>(w0) >> 1) | (static_cast<size_t>(w1) << 15);
    h.leadGap = (w0 & 1) ? DefaultAllocatorDetail::ReadU16(header - 2) : 0;
    h.alignment = 1 << (w3 & 0xf);
    h.allocatorNumber = DefaultAllocatorDetail::ReadU16(header + 4);
    h.marker = static_cast<uint16_t>(w3 >> 4);
    return h;
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::Caches(size_t underlying, int alignment) const
{
#if ORVEX_SANITIZE
    return false; // the sanitizer sees each block come from and go to the C library
#else
    // A cached block holds two links past its header, so the smallest class is left out.
    return m_CacheOwner >= 0 && alignment <= 16 && underlying >= 2 * SmallBlockCache::kClassBytes &&
           underlying <= SmallBlockCache::kMaxCapacity;
#endif
}

template <class LLAllocator>
__attribute__((always_inline)) inline void* OrvexDefaultAllocator<LLAllocator>::TakeCached(size_t size, int alignment, size_t underlying)
{
    if (!Caches(underlying, alignment))
        return nullptr;
    void* cached = SmallBlockCache::Take(m_CacheOwner, underlying);
    if (!cached)
        return nullptr;
    char* base = static_cast<char*>(cached) - ReadHeader(cached).leadGap - kHeaderSize;
    void* user = WriteHeader(base, size, alignment);
    // Another alignment may move the user pointer within the block, and its bit with it.
    if (__builtin_expect(user != cached, 0))
    {
        Forget(cached);
        return Adopt(base, user, size, alignment);
    }
    Count(size, alignment);
    return user;
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::Count(size_t size, int alignment)
{
    // The common case in one go: the thread is entered and its share stays within its bounds.
    if (std::atomic<int64_t>* shares = m_AllSlots ? PerThreadCounts::LocalShares() : nullptr)
    {
        const int64_t share = shares[m_UsedSlot].load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        if (share <= DefaultAllocatorDetail::kMaxUsedDebit)
        {
            shares[m_UsedSlot].store(share, std::memory_order_relaxed);
            PerThreadCounts::AddTo(shares[m_BlocksSlot], BlockFigure(alignment));
            if (share > 0)
                NotePeak(share);
            return;
        }
    }
    CountUsed(static_cast<int64_t>(size));
    if (m_BlocksSlot >= 0)
        PerThreadCounts::Add(m_BlocksSlot, BlockFigure(alignment));
    else
        m_Blocks.fetch_add(BlockFigure(alignment), std::memory_order_relaxed);
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::CountUsed(int64_t size)
{
    if (m_UsedSlot < 0)
        return RaisePeak(m_Used.fetch_add(size, std::memory_order_relaxed) + size);
    const int64_t before = PerThreadCounts::Local(m_UsedSlot);
    const int64_t share = before + size;
    if (share <= DefaultAllocatorDetail::kMaxUsedDebit)
    {
        PerThreadCounts::Add(m_UsedSlot, size);
        if (share > 0)
            NotePeak(share);
        return;
    }
    // The whole debt moves to the shared figure.
    PerThreadCounts::Add(m_UsedSlot, -before);
    RaisePeak(m_Used.fetch_add(share, std::memory_order_relaxed) + share);
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::NotePeak(int64_t share)
{
    const int64_t used = m_Used.load(std::memory_order_relaxed) + share;
    if (used > static_cast<int64_t>(m_Peak.load(std::memory_order_relaxed)))
        RaisePeak(used);
}

template <class LLAllocator>
__attribute__((always_inline)) inline std::atomic_ref<uint16_t> OrvexDefaultAllocator<LLAllocator>::MarkerWord(const void* p)
{
    return std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(const_cast<char*>(static_cast<const char*>(p)) - 2));
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::SetMarker(void* p, uint16_t marker, int alignment)
{
    // The alignment is a power of two: its lowest set bit is its highest.
    MarkerWord(p).store(static_cast<uint16_t>((marker << 4) | (__builtin_ctz(alignment) & 0xf)), std::memory_order_release);
}


template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::Uncount(size_t size, int alignment)
{
    if (std::atomic<int64_t>* shares = m_AllSlots ? PerThreadCounts::LocalShares() : nullptr)
    {
        const int64_t used = shares[m_UsedSlot].load(std::memory_order_relaxed);
        if (static_cast<int64_t>(size) - used <= DefaultAllocatorDetail::kMaxUsedCredit)
        {
            PerThreadCounts::AddTo(shares[m_UsedSlot], -static_cast<int64_t>(size));
            PerThreadCounts::AddTo(shares[m_BlocksSlot], -BlockFigure(alignment));
            return;
        }
    }
    UncountUsed(static_cast<int64_t>(size));
    if (m_BlocksSlot >= 0)
        PerThreadCounts::Add(m_BlocksSlot, -BlockFigure(alignment));
    else
        m_Blocks.fetch_sub(BlockFigure(alignment), std::memory_order_relaxed);
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::UncountUsed(int64_t size)
{
    if (m_UsedSlot < 0)
    {
        m_Used.fetch_sub(size, std::memory_order_relaxed);
        return;
    }
    const int64_t credit = size - PerThreadCounts::Local(m_UsedSlot);
    if (credit <= DefaultAllocatorDetail::kMaxUsedCredit)
        return PerThreadCounts::Add(m_UsedSlot, -size);
    const int64_t kept = DefaultAllocatorDetail::kMaxUsedCredit / 2;
    m_Used.fetch_sub(credit - kept, std::memory_order_relaxed);
    PerThreadCounts::Add(m_UsedSlot, -kept - PerThreadCounts::Local(m_UsedSlot));
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::Release(void* p)
{
    if (!IsOwnLiveBlock(p))
        return false;
    const Header h = ReadHeader(p);
    char* base = static_cast<char*>(p) - h.leadGap - kHeaderSize;
    if (Caches(UnderlyingSize(h.size, h.alignment), h.alignment))
    {
        // Marked free first: from here on no thread finds it live, and this thread may reuse it.
        SetMarker(p, kFreedMarker, h.alignment);
        if (SmallBlockCache::Keep(m_CacheOwner, p, UnderlyingSize(h.size, h.alignment)))
        {
            Uncount(h.size, h.alignment);
            return true;
        }
    }
    // Forgotten before the address may be handed to another thread.
    Forget(p);
    Uncount(h.size, h.alignment);
    FreeBase(base);
    return true;
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::FreeBase(char* base)
{
    if (SmallBlockPages::Owns(base))
        SmallBlockPages::Free(base);
    else
        LLAllocator::Free(base);
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::IsOwnLiveBlock(const void* p) const
{
    // A mark or a set bit means the address is a block of ours, live or waiting in a thread's cache: its
    // header may be read, and its marker tells which.
    return Recorded(p) && (MarkerWord(p).load(std::memory_order_acquire) >> 4) == kHeaderMarker;
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::Paged(size_t underlying, int alignment) const
{
    // The pages' blocks lie on a 16-byte grid.
    return m_PageOwner != 0 && alignment <= SmallBlockPages::kClassBytes && underlying <= SmallBlockPages::kMaxCapacity;
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::Record(const void* user)
{
    if (!SmallBlockPages::Owns(user))
        return m_Table.Insert(user);
    SmallBlockMarks::Mark(user, m_PageOwner);
    return true;
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::Forget(const void* user)
{
    if (SmallBlockPages::Owns(user))
        SmallBlockMarks::Clear(user);
    else
        m_Table.Remove(user);
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::Recorded(const void* user) const
{
    if (SmallBlockPages::Owns(user))
        return m_PageOwner != 0 && SmallBlockMarks::IsMarked(user, m_PageOwner);
    return m_Table.Contains(user);
}

