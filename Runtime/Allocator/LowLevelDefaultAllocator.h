#pragma once
// Blocks taken from the C library, each with a 16-byte prefix that records the requested length.

#include <cstddef>
#include <cstdint>

class LowLevelAllocator
{
public:
    enum { kPrefixSize = 16 };

    // Null on failure, also when the size plus the prefix does not fit in size_t.
    static void* Malloc(size_t size);
    static void* Calloc(size_t count, size_t size);
    static void* Realloc(void* p, size_t size);
    static void Free(void* p);
    static size_t RequestedSize(const void* p);

    // Gives the whole pages inside [p, p + size) back to the system: their contents are lost
    // and read as zeros when touched again. For a block about to be freed, whose address range
    // the heap keeps for later blocks while its memory is returned at once.
    static void ReleasePages(void* p, size_t size);

    // Asks the system to back the whole large (2 MiB) pages inside [p, p + size) with large
    // pages, those already touched too: for a large table read at random, where nearly every
    // access would otherwise miss the address cache. Only advice; the contents stay.
    enum : size_t { kLargePageBytes = size_t(2) << 20 };
    // The first large-page boundary at or after p.
    static uintptr_t LargePageAbove(const void* p);
    static void AdviseLargePages(void* p, size_t size);
    // Takes that advice back, before the block returns to the heap for blocks of any kind.
    static void AdviseSmallPages(void* p, size_t size);

    // Lets the C library keep the memory that a mass release (an unloaded level) gives back, so
    // that the next load reuses it instead of taking every page from the system again.
    static void KeepReleasedMemory();

    // Gives the system the free pages the C library keeps (KeepReleasedMemory), once a load has
    // settled and the memory it freed is not about to be reused.
    static void ReturnKeptMemory();
};
