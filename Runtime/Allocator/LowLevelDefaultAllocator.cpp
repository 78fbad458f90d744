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

void* LowLevelAllocator::MapLargePages(size_t size)
{
    if (size == 0 || size % kLargePageBytes != 0 || size > SIZE_MAX - kLargePageBytes)
        return nullptr;
    // Mapped a large page longer and trimmed, so that what is left starts on a large page.
    void* raw = mmap(nullptr, size + kLargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const size_t tail = start + kLargePageBytes - aligned)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* pages = reinterpret_cast<void*>(aligned);
    // Only advice: without large pages the mapping serves as it is.
    madvise(pages, size, MADV_HUGEPAGE);
    return pages;
}

void LowLevelAllocator::UnmapLargePages(void* p, size_t size)
{
    if (p)
        munmap(p, size);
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
