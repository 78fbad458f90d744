#include "Runtime/Allocator/LowLevelDefaultAllocator.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
void* Finish(void* raw, size_t size)
{
    if (!raw)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    return static_cast<char*>(raw) + LowLevelAllocator::kPrefixSize;
}

void* RawStart(const void* p) { return const_cast<char*>(static_cast<const char*>(p)) - LowLevelAllocator::kPrefixSize; }
} // namespace

void* LowLevelAllocator::Malloc(size_t size)
{
    if (size > SIZE_MAX - kPrefixSize)
        return nullptr;
    return Finish(malloc(size + kPrefixSize), size);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total) || total > SIZE_MAX - kPrefixSize)
        return nullptr;
    return Finish(calloc(1, total + kPrefixSize), total);
}

void* LowLevelAllocator::Realloc(void* p, size_t size)
{
    if (!p)
        return Malloc(size);
    if (size > SIZE_MAX - kPrefixSize)
        return nullptr;
    return Finish(realloc(RawStart(p), size + kPrefixSize), size);
}

void LowLevelAllocator::Free(void* p)
{
    if (p)
        free(RawStart(p));
}

size_t LowLevelAllocator::RequestedSize(const void* p) { return *static_cast<const size_t*>(RawStart(p)); }

void LowLevelAllocator::ReleasePages(void* p, size_t size)
{
    static const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (start + size) & ~(pageSize - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

uintptr_t LowLevelAllocator::LargePageAbove(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
}

namespace
{
// The whole large pages inside [p, p + size): false when there are none.
bool WholeLargePages(void* p, size_t size, void*& first, size_t& bytes)
{
    const uintptr_t start = LowLevelAllocator::LargePageAbove(p);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size) & ~uintptr_t(LowLevelAllocator::kLargePageBytes - 1);
    if (end <= start)
        return false;
    first = reinterpret_cast<void*>(start);
    bytes = end - start;
    return true;
}
} // namespace

void LowLevelAllocator::AdviseLargePages(void* p, size_t size)
{
    void* first;
    size_t bytes;
    if (!WholeLargePages(p, size, first, bytes))
        return;
    madvise(first, bytes, MADV_HUGEPAGE);
#ifdef MADV_COLLAPSE
    // Pages the heap had already touched stay small until collapsed.
    madvise(first, bytes, MADV_COLLAPSE);
#endif
}

void LowLevelAllocator::AdviseSmallPages(void* p, size_t size)
{
    void* first;
    size_t bytes;
    if (WholeLargePages(p, size, first, bytes))
        madvise(first, bytes, MADV_NOHUGEPAGE);
}

void LowLevelAllocator::KeepReleasedMemory()
{
#if defined(__GLIBC__)
    // By default the heap top is given back past 128 KB free and blocks of 128 KB and more are
    // mapped one by one: every load after an unload then pays a page fault per page it touches.
    // Blocks from 32 MB on are still mapped and unmapped on their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // No fast bins: after a mass release (objects unloaded) they hold every small block unmerged,
    // and the next large request or large free merges them all at once, in the middle of the
    // next load. Without them a small block is merged with its neighbours when it is freed.
    mallopt(M_MXFAST, 0);
#endif
}

void LowLevelAllocator::ReturnKeptMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
