#pragma once
// The default heap allocator: blocks with an 8-byte header before the user pointer (small ones
// from the engine's size-class pages, the others from the C library). It answers for any address
// whether it is one of its blocks: a paged block by its mark in the pages' marks, another by a
// block table. Allocation and release take no lock: the marks are plain stores, the table is
// lock-free, the counts are per thread or atomic, and freed small blocks wait in a per-thread
// cache for the next small allocation. A cached block keeps its mark or bit and its header,
// marked free, so that taking it again needs no locked instruction either.

#include <atomic>

#include "Runtime/Allocator/AllocationBlockTable.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"

template <class LLAllocator>
class OrvexDefaultAllocator final : public BaseAllocator
{
public:
    enum
    {
        kHeaderSize = 8,
        kHeaderMarker = 0x0DF,
        kFreedMarker = 0x0FE,   // a block waiting in a thread's cache
        // The header keeps 31 bits of the size, 4 bits of log2 alignment and a 16-bit lead gap.
        kMaxAlignment = 1 << 15,
    };
    static const size_t kMaxSize = (size_t(1) << 31) - 1;

    explicit OrvexDefaultAllocator(const char* name);
    ~OrvexDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* AllocatePlaced(size_t size, size_t placeOffset) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) override;
    size_t BlockSize(const void* p) override;
    void* ResolvePointer(void* p) override { return p; }
    size_t UsedBytes() const override;
    size_t UsedBytesWithOverhead() const override;
    size_t PeakUsedBytes() const override { return m_Peak.load(std::memory_order_relaxed); }
    size_t OverheadBytes() const override;
    size_t LiveAllocationCount() const override;

    struct Header
    {
        size_t size;
        size_t leadGap;
        int alignment;
        uint16_t allocatorNumber;
        uint16_t marker;
    };
    static inline Header ReadHeader(const void* p);   // in DefaultAllocatorInline.h

    // Allocate's path for a block of the calling thread's cache (DefaultAllocatorInline.h); null
    // when the cache holds none for the request, and Allocate does the rest.
    __attribute__((always_inline)) inline void* AllocateCached(size_t size, int alignment);
    // The body of TryDeallocate, inline for the memory manager's entry points.
    __attribute__((always_inline)) inline bool Release(void* p);

private:
    __attribute__((always_inline)) inline bool IsOwnLiveBlock(const void* p) const;
    __attribute__((always_inline)) inline static bool ValidRequest(size_t size, int alignment);
    __attribute__((always_inline)) inline static size_t UnderlyingSize(size_t size, int alignment);
    // The gap that puts the user pointer placeOffset bytes past a multiple of the alignment.
    __attribute__((always_inline)) inline static size_t LeadGapFor(const char* base, int alignment, size_t placeOffset = 0);
    __attribute__((always_inline)) inline void* WriteHeader(char* base, size_t size, int alignment, size_t placeOffset = 0);
    // Small blocks come from the engine's pages, the others from the low-level allocator.
    __attribute__((always_inline)) inline bool Paged(size_t underlying, int alignment) const;
    // A paged block is recorded by its mark, another in the table; Record is false when the table
    // cannot take it.
    __attribute__((always_inline)) inline bool Record(const void* user);
    __attribute__((always_inline)) inline void Forget(const void* user);
    __attribute__((always_inline)) inline bool Recorded(const void* user) const;
    char* AllocateBase(size_t underlying, int alignment);
    __attribute__((always_inline)) inline static void FreeBase(char* base);
    void* ReallocateByCopy(void* p, const Header& old, size_t size, int alignment);
    // Enters a fresh block into the table and the statistics; frees it and gives null when the
    // table cannot take it.
    void* Adopt(char* base, void* user, size_t size, int alignment);
    __attribute__((always_inline)) inline bool Caches(size_t underlying, int alignment) const;
    __attribute__((always_inline)) inline void* TakeCached(size_t size, int alignment, size_t underlying);
    // The header's last word, read and written atomically: other threads test it in Contains.
    __attribute__((always_inline)) inline static std::atomic_ref<uint16_t> MarkerWord(const void* p);
    __attribute__((always_inline)) inline static void SetMarker(void* p, uint16_t marker, int alignment);
    __attribute__((always_inline)) inline void Count(size_t size, int alignment);
    uint64_t BlocksFigure() const;
    __attribute__((always_inline)) inline void Uncount(size_t size, int alignment);
    __attribute__((always_inline)) inline void CountUsed(int64_t size);
    __attribute__((always_inline)) inline void UncountUsed(int64_t size);
    void RaisePeak(int64_t used);
    // Raises the peak to the used bytes as this thread sees them, its share being debt.
    __attribute__((always_inline)) inline void NotePeak(int64_t share);
    // Gives a block of the thread caches back to the C library (context: the allocator, or null).
    static void ReleaseCached(void* user, void* context);

    AllocationBlockTable<LLAllocator> m_Table;
    // Used bytes are the shared figure plus every thread's share, which is kept within bounds
    // both ways: below zero it is credit, bytes the thread freed and has not yet taken off the
    // shared figure, which its next allocations use up first; above zero it is debt, bytes the
    // thread allocated and has not yet added, paid at once past the bound. So most allocations
    // and frees take no locked instruction. The peak is raised with the shared figure plus the
    // thread's own share whenever that share is debt: it stays exact on one thread, and when
    // several allocate at once it is off by at most the other threads' shares.
    int m_UsedSlot;
    std::atomic<int64_t> m_Used{0};
    std::atomic<size_t> m_Peak{0};
    // Live blocks and their overhead in one counter, so that a block changes one figure: the
    // count above kOverheadBits, the overhead below; room for 2^27 live blocks and 64 GB of
    // overhead, far past what a process here holds. Per thread; -1 when no slot was free (then
    // the atomic).
    static constexpr int kOverheadBits = 36;
    static int64_t BlockFigure(int alignment) { return (int64_t(1) << kOverheadBits) + alignment + 7; }
    int m_BlocksSlot;
    std::atomic<int64_t> m_Blocks{0};
    bool m_AllSlots = false;   // used bytes and blocks both per thread
    int m_CacheOwner;   // index of this allocator's lists in the thread caches; -1: no caching
    uint8_t m_PageOwner;   // this allocator's code in the pages' marks; 0: no paged blocks
};

extern template class OrvexDefaultAllocator<LowLevelAllocator>;
