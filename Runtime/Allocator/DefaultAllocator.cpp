#include "Runtime/Allocator/DefaultAllocator.h"

#include <cstring>

#include "Runtime/Threads/Mutex.h"

namespace
{
struct Lock
{
    explicit Lock(pthread_mutex_t& mutex) : m(mutex) { pthread_mutex_lock(&m); }
    ~Lock() { pthread_mutex_unlock(&m); }
    pthread_mutex_t& m;
};

uint16_t ReadU16(const char* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void WriteU16(char* p, uint16_t v) { memcpy(p, &v, 2); }
} // namespace

template <class LLAllocator>
OrvexDefaultAllocator<LLAllocator>::OrvexDefaultAllocator(const char* name) : BaseAllocator(name)
{
    InitRecursiveMutex(&m_Mutex);
}

template <class LLAllocator>
OrvexDefaultAllocator<LLAllocator>::~OrvexDefaultAllocator()
{
    pthread_mutex_destroy(&m_Mutex);
}

template <class LLAllocator>
bool OrvexDefaultAllocator<LLAllocator>::ValidRequest(size_t size, int alignment)
{
    // Checked so that size + alignment + 7 and the low-level prefix cannot wrap.
    return size != 0 && size <= kMaxSize && alignment > 0 && alignment <= kMaxAlignment &&
           (alignment & (alignment - 1)) == 0;
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::LeadGapFor(const char* base, int alignment)
{
    const uintptr_t user = reinterpret_cast<uintptr_t>(base) + kHeaderSize;
    return (alignment - (user & (alignment - 1))) & (alignment - 1);
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::WriteHeader(char* base, size_t size, int alignment)
{
    const size_t leadGap = LeadGapFor(base, alignment);
    char* user = base + leadGap + kHeaderSize;
    char* header = user - kHeaderSize;
    WriteU16(header + 0, static_cast<uint16_t>(((size & 0x7fff) << 1) | (leadGap != 0 ? 1 : 0)));
    WriteU16(header + 2, static_cast<uint16_t>((size >> 15) & 0xffff));
    WriteU16(header + 4, static_cast<uint16_t>(m_AllocatorNumber & 0xffff));
    WriteU16(header + 6, static_cast<uint16_t>((kHeaderMarker << 4) | (HighestBit(alignment) & 0xf)));
    if (leadGap != 0)
        WriteU16(header - 2, static_cast<uint16_t>(leadGap));
    return user;
}

template <class LLAllocator>
typename OrvexDefaultAllocator<LLAllocator>::Header OrvexDefaultAllocator<LLAllocator>::ReadHeader(const void* p)
{
    const char* header = static_cast<const char*>(p) - kHeaderSize;
    const uint16_t w0 = ReadU16(header + 0);
    const uint16_t w1 = ReadU16(header + 2);
    const uint16_t w3 = ReadU16(header + 6);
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
    char* base = static_cast<char*>(LLAllocator::Malloc(UnderlyingSize(size, alignment)));
    if (!base)
        return nullptr;
    void* user = WriteHeader(base, size, alignment);
    Lock lock(m_Mutex);
    return AdoptLocked(base, user, size, alignment);
}

template <class LLAllocator>
void* OrvexDefaultAllocator<LLAllocator>::AdoptLocked(char* base, void* user, size_t size, int alignment)
{
    if (!m_Table.Insert(user))
    {
        LLAllocator::Free(base);
        return nullptr;
    }
    RegisterAllocation(size, alignment + 7);
    return user;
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
    Header h;
    {
        // One lock for the ownership test and the removal: the hot path of every free.
        Lock lock(m_Mutex);
        if (!m_Table.Contains(p))
            return false;
        h = ReadHeader(p);
        m_Table.Remove(p);
        RegisterDeallocation(h.size, h.alignment + 7);
    }
    LLAllocator::Free(static_cast<char*>(p) - h.leadGap - kHeaderSize);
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
    {
        Lock lock(m_Mutex);
        m_Table.Remove(p);
    }
    char* base = static_cast<char*>(LLAllocator::Realloc(oldBase, UnderlyingSize(size, alignment)));
    if (!base)
    {
        Lock lock(m_Mutex);
        m_Table.Insert(p);
        return nullptr;
    }
    const size_t leadGap = LeadGapFor(base, alignment);
    if (leadGap != old.leadGap)
        memmove(base + leadGap + kHeaderSize, base + old.leadGap + kHeaderSize, old.size < size ? old.size : size);
    void* user = WriteHeader(base, size, alignment);

    Lock lock(m_Mutex);
    RegisterDeallocation(old.size, old.alignment + 7);
    return AdoptLocked(base, user, size, alignment);
}

template <class LLAllocator>
bool OrvexDefaultAllocator<LLAllocator>::Contains(const void* p)
{
    Lock lock(m_Mutex);
    return m_Table.Contains(p);
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::BlockSize(const void* p)
{
    return ReadHeader(p).size;
}

template <class LLAllocator>
size_t OrvexDefaultAllocator<LLAllocator>::UsedBytesWithOverhead() const
{
    return m_UsedBytes + m_OverheadBytes + m_Table.TableBytes();
}

template class OrvexDefaultAllocator<LowLevelAllocator>;
