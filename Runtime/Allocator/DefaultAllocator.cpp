#include "Runtime/Allocator/DefaultAllocator.h"
#include "Runtime/Allocator/PerThreadCounts.h"

#include <pthread.h>

#include <cstring>

namespace
{
// Small blocks freed on a thread wait in that thread's cache, by allocator and size class, for
// the next small allocation of the same allocator on the thread: most allocations then take no
// C library call, and none takes a lock. A cached block keeps its bit in the allocator's table
// and its header, marked free, so that taking it again needs no locked instruction either.
// Classes are by the low-level block's capacity (which its prefix records), so a block is only
// handed out for a request that fits it.
template <class LLAllocator>
class SmallBlockCache
{
public:
    typedef AllocationBlockTable<LLAllocator> Table;
    enum
    {
        kOwners = 8,
        kClassBytes = 16,
        kClassCount = 32,
        kMaxCapacity = kClassBytes * kClassCount,
        kMaxCachedBytes = 256 * 1024,
    };

    // The low-level size to ask for: small blocks are rounded up to their class, so that a
    // freed one serves every later request of the class.
    static size_t RoundedSize(size_t size)
    {
        return size <= kMaxCapacity ? (size + kClassBytes - 1) & ~size_t(kClassBytes - 1) : size;
    }

    // An owner index for an allocator's table, -1 when all are taken (it then caches nothing).
    static int TakeOwner(Table* table)
    {
        const int owner = s_NextOwner.fetch_add(1, std::memory_order_relaxed);
        if (owner >= kOwners)
            return -1;
        s_Owners[owner].store(table, std::memory_order_release);
        return owner;
    }

    // The allocator goes: its blocks cached by this thread go back to the C library; other
    // threads give theirs back when they end.
    static void DropOwner(int owner)
    {
        Lists& lists = t_Lists;
        s_Owners[owner].store(nullptr, std::memory_order_release);
        for (void*& head : lists.heads[owner])
            head = FreeList(head, nullptr, lists);
    }

    // A cached user pointer of this owner whose block holds at least `size` low-level bytes.
    static void* Take(int owner, size_t size)
    {
        Lists& lists = t_Lists;
        const size_t index = (size + kClassBytes - 1) / kClassBytes - 1;
        void*& head = lists.heads[owner][index];
        void* user = head;
        if (!user)
            return nullptr;
        head = Next(user);
        lists.cachedBytes -= (index + 1) * kClassBytes;
        return user;
    }

    // False when the block does not fit the cache; the caller frees it. The capacity is the
    // block's low-level size, which is always its request's rounded size.
    static bool Keep(int owner, void* user, size_t capacity)
    {
        Lists& lists = t_Lists;
        if (capacity < kClassBytes || capacity > kMaxCapacity || lists.ended ||
            lists.cachedBytes + capacity > kMaxCachedBytes || (!lists.registered && !Register(lists)))
            return false;
        void*& head = lists.heads[owner][capacity / kClassBytes - 1];
        SetNext(user, head);
        head = user;
        lists.cachedBytes += capacity & ~size_t(kClassBytes - 1);
        return true;
    }

private:
    // Plain data, so that the thread-local needs no guard; the thread-exit key gives it back.
    struct Lists
    {
        void* heads[kOwners][kClassCount];
        size_t cachedBytes;
        bool registered;
        bool ended;
    };

    static void* Next(void* user)
    {
        void* next;
        memcpy(&next, user, sizeof(next));
        return next;
    }
    static void SetNext(void* user, void* next) { memcpy(user, &next, sizeof(next)); }

    // Frees a list, taking each block's bit out of the table when its allocator still lives.
    static void* FreeList(void* user, Table* table, Lists& lists)
    {
        while (user)
        {
            void* next = Next(user);
            void* base = static_cast<char*>(user) - OrvexDefaultAllocator<LLAllocator>::ReadHeader(user).leadGap -
                         OrvexDefaultAllocator<LLAllocator>::kHeaderSize;
            lists.cachedBytes -= LLAllocator::RequestedSize(base) & ~size_t(kClassBytes - 1);
            if (table)
                table->Remove(user);
            LLAllocator::Free(base);
            user = next;
        }
        return nullptr;
    }

    static bool Register(Lists& lists)
    {
        static pthread_key_t key;
        static const bool made = pthread_key_create(&key, &Release) == 0;
        lists.registered = made && pthread_setspecific(key, &lists) == 0;
        return lists.registered;
    }

    // At thread exit; later frees of the ending thread go straight to the C library.
    static void Release(void* value)
    {
        Lists& lists = *static_cast<Lists*>(value);
        lists.ended = true;
        for (int owner = 0; owner < kOwners; ++owner)
        {
            Table* table = s_Owners[owner].load(std::memory_order_acquire);
            for (void*& head : lists.heads[owner])
                head = FreeList(head, table, lists);
        }
    }

    static thread_local Lists t_Lists;
    static std::atomic<Table*> s_Owners[kOwners];
    static std::atomic<int> s_NextOwner;
};

template <class LLAllocator>
thread_local typename SmallBlockCache<LLAllocator>::Lists SmallBlockCache<LLAllocator>::t_Lists;
template <class LLAllocator>
std::atomic<typename SmallBlockCache<LLAllocator>::Table*> SmallBlockCache<LLAllocator>::s_Owners[kOwners];
template <class LLAllocator>
std::atomic<int> SmallBlockCache<LLAllocator>::s_NextOwner{0};

// Freed bytes a thread may keep as credit; above it, all but half goes back to the shared figure.
constexpr int64_t kMaxUsedCredit = 256 * 1024;

uint16_t ReadU16(const char* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void WriteU16(char* p, uint16_t v) { memcpy(p, &v, 2); }
} // namespace

template <class LLAllocator>
OrvexDefaultAllocator<LLAllocator>::OrvexDefaultAllocator(const char* name)
    : BaseAllocator(name), m_UsedSlot(PerThreadCounts::TakeSlot(&m_Used)), m_CountSlot(PerThreadCounts::TakeSlot()),
      m_OverheadSlot(PerThreadCounts::TakeSlot()), m_CacheOwner(SmallBlockCache<LLAllocator>::TakeOwner(&m_Table))
{
    if (m_OverheadSlot < 0)
        m_CountSlot = -1;
    m_AllSlots = m_UsedSlot >= 0 && m_CountSlot >= 0;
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
size_t OrvexDefaultAllocator<LLAllocator>::OverheadBytes() const
{
    return m_CountSlot >= 0 ? static_cast<size_t>(PerThreadCounts::Sum(m_OverheadSlot))
                            : m_Overhead.load(std::memory_order_relaxed);
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::LiveAllocationCount() const
{
    return m_CountSlot >= 0 ? static_cast<size_t>(PerThreadCounts::Sum(m_CountSlot))
                            : m_Count.load(std::memory_order_relaxed);
}

template <class LLAllocator>
OrvexDefaultAllocator<LLAllocator>::~OrvexDefaultAllocator()
{
    if (m_CacheOwner >= 0)
        SmallBlockCache<LLAllocator>::DropOwner(m_CacheOwner);
    if (m_UsedSlot >= 0)
        PerThreadCounts::ClearExitTarget(m_UsedSlot);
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
    return SmallBlockCache<LLAllocator>::RoundedSize(size + alignment + 7);
}

template <class LLAllocator>
__attribute__((always_inline)) inline size_t OrvexDefaultAllocator<LLAllocator>::LeadGapFor(const char* base, int alignment)
{
    const uintptr_t user = reinterpret_cast<uintptr_t>(base) + kHeaderSize;
    return (alignment - (user & (alignment - 1))) & (alignment - 1);
}

template <class LLAllocator>
__attribute__((always_inline)) inline void* OrvexDefaultAllocator<LLAllocator>::WriteHeader(char* base, size_t size, int alignment)
{
    const size_t leadGap = LeadGapFor(base, alignment);
    char* user = base + leadGap + kHeaderSize;
    char* header = user - kHeaderSize;
    WriteU16(header + 0, static_cast<uint16_t>(((size & 0x7fff) << 1) | (leadGap != 0 ? 1 : 0)));
    WriteU16(header + 2, static_cast<uint16_t>((size >> 15) & 0xffff));
    WriteU16(header + 4, static_cast<uint16_t>(m_AllocatorNumber & 0xffff));
    if (leadGap != 0)
        WriteU16(header - 2, static_cast<uint16_t>(leadGap));
    SetMarker(user, kHeaderMarker, alignment);
    return user;
}

template <class LLAllocator>
__attribute__((always_inline)) inline typename OrvexDefaultAllocator<LLAllocator>::Header OrvexDefaultAllocator<LLAllocator>::ReadHeader(const void* p)
{
    const char* header = static_cast<const char*>(p) - kHeaderSize;
    const uint16_t w0 = ReadU16(header + 0);
    const uint16_t w1 = ReadU16(header + 2);
    const uint16_t w3 = MarkerWord(p).load(std::memory_order_acquire);
    Header h;
    h.size = (static_cast<size_t>(w0) >> 1) | (static_cast<size_t>(w1) << 15);
    h.leadGap = (w0 & 1) ? ReadU16(header - 2) : 0;
    h.alignment = 1 << (w3 & 0xf);
    h.allocatorNumber = ReadU16(header + 4);
    h.marker = static_cast<uint16_t>(w3 >> 4);
    return h;
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::Allocate(size_t size, int alignment)
{
    if (!ValidRequest(size, alignment))
        return nullptr;
    const size_t underlying = UnderlyingSize(size, alignment);
    if (void* user = TakeCached(size, alignment, underlying))
        return user;
    char* base = static_cast<char*>(LLAllocator::Malloc(underlying));
    if (!base)
        return nullptr;
    void* user = WriteHeader(base, size, alignment);
    return Adopt(base, user, size, alignment);
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::Caches(size_t underlying, int alignment) const
{
#if ORVEX_SANITIZE
    return false; // the sanitizer sees each block come from and go to the C library
#else
    return m_CacheOwner >= 0 && alignment <= 16 && underlying <= SmallBlockCache<LLAllocator>::kMaxCapacity;
#endif
}

template <class LLAllocator>
__attribute__((always_inline)) inline void* OrvexDefaultAllocator<LLAllocator>::TakeCached(size_t size, int alignment, size_t underlying)
{
    if (!Caches(underlying, alignment))
        return nullptr;
    void* cached = SmallBlockCache<LLAllocator>::Take(m_CacheOwner, underlying);
    if (!cached)
        return nullptr;
    char* base = static_cast<char*>(cached) - ReadHeader(cached).leadGap - kHeaderSize;
    void* user = WriteHeader(base, size, alignment);
    // Another alignment may move the user pointer within the block, and its bit with it.
    if (user != cached)
    {
        m_Table.Remove(cached);
        if (!m_Table.Insert(user))
        {
            LLAllocator::Free(base);
            return nullptr;
        }
    }
    Count(size, alignment);
    return user;
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::Adopt(char* base, void* user, size_t size, int alignment)
{
    if (!m_Table.Insert(user))
    {
        LLAllocator::Free(base);
        return nullptr;
    }
    Count(size, alignment);
    return user;
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::Count(size_t size, int alignment)
{
    // The common case in one go: the thread is entered and its credit covers the block.
    if (std::atomic<int64_t>* shares = m_AllSlots ? PerThreadCounts::LocalShares() : nullptr)
    {
        const int64_t used = shares[m_UsedSlot].load(std::memory_order_relaxed);
        if (used + static_cast<int64_t>(size) <= 0)
        {
            PerThreadCounts::AddTo(shares[m_UsedSlot], static_cast<int64_t>(size));
            PerThreadCounts::AddTo(shares[m_CountSlot], 1);
            PerThreadCounts::AddTo(shares[m_OverheadSlot], alignment + 7);
            return;
        }
    }
    CountUsed(static_cast<int64_t>(size));
    if (m_CountSlot >= 0)
    {
        PerThreadCounts::Add(m_CountSlot, 1);
        PerThreadCounts::Add(m_OverheadSlot, alignment + 7);
    }
    else
    {
        m_Overhead.fetch_add(alignment + 7, std::memory_order_relaxed);
        m_Count.fetch_add(1, std::memory_order_relaxed);
    }
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::Uncount(size_t size, int alignment)
{
    if (std::atomic<int64_t>* shares = m_AllSlots ? PerThreadCounts::LocalShares() : nullptr)
    {
        const int64_t used = shares[m_UsedSlot].load(std::memory_order_relaxed);
        if (static_cast<int64_t>(size) - used <= kMaxUsedCredit)
        {
            PerThreadCounts::AddTo(shares[m_UsedSlot], -static_cast<int64_t>(size));
            PerThreadCounts::AddTo(shares[m_CountSlot], -1);
            PerThreadCounts::AddTo(shares[m_OverheadSlot], -(alignment + 7));
            return;
        }
    }
    UncountUsed(static_cast<int64_t>(size));
    if (m_CountSlot >= 0)
    {
        PerThreadCounts::Add(m_CountSlot, -1);
        PerThreadCounts::Add(m_OverheadSlot, -(alignment + 7));
    }
    else
    {
        m_Overhead.fetch_sub(alignment + 7, std::memory_order_relaxed);
        m_Count.fetch_sub(1, std::memory_order_relaxed);
    }
}

template <class LLAllocator>
__attribute__((always_inline)) inline void OrvexDefaultAllocator<LLAllocator>::CountUsed(int64_t size)
{
    if (m_UsedSlot < 0)
        return RaisePeak(m_Used.fetch_add(size, std::memory_order_relaxed) + size);
    const int64_t credit = -PerThreadCounts::Local(m_UsedSlot);
    if (credit >= size)
        return PerThreadCounts::Add(m_UsedSlot, size);
    if (credit > 0)
        PerThreadCounts::Add(m_UsedSlot, credit);
    const int64_t growth = size - credit;
    RaisePeak(m_Used.fetch_add(growth, std::memory_order_relaxed) + growth);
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
    if (credit <= kMaxUsedCredit)
        return PerThreadCounts::Add(m_UsedSlot, -size);
    const int64_t kept = kMaxUsedCredit / 2;
    m_Used.fetch_sub(credit - kept, std::memory_order_relaxed);
    PerThreadCounts::Add(m_UsedSlot, -kept - PerThreadCounts::Local(m_UsedSlot));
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
    if (!IsOwnLiveBlock(p))
        return false;
    const Header h = ReadHeader(p);
    char* base = static_cast<char*>(p) - h.leadGap - kHeaderSize;
    if (Caches(UnderlyingSize(h.size, h.alignment), h.alignment))
    {
        // Marked free first: from here on no thread finds it live, and this thread may reuse it.
        SetMarker(p, kFreedMarker, h.alignment);
        if (SmallBlockCache<LLAllocator>::Keep(m_CacheOwner, p, UnderlyingSize(h.size, h.alignment)))
        {
            Uncount(h.size, h.alignment);
            return true;
        }
    }
    // Out of the table before the C library may hand the address to another thread.
    m_Table.Remove(p);
    Uncount(h.size, h.alignment);
    LLAllocator::Free(base);
    return true;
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
bool OrvexDefaultAllocator<LLAllocator>::Contains(const void* p)
{
    return IsOwnLiveBlock(p);
}

template <class LLAllocator>
__attribute__((always_inline)) inline bool OrvexDefaultAllocator<LLAllocator>::IsOwnLiveBlock(const void* p) const
{
    // A set bit means the address is a block of ours, live or waiting in a thread's cache: its
    // header may be read, and its marker tells which.
    return m_Table.Contains(p) && (MarkerWord(p).load(std::memory_order_acquire) >> 4) == kHeaderMarker;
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
