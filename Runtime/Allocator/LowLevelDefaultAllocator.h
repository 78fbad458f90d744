#pragma once
// Blocks taken from the C library, each with a 16-byte prefix that records the requested length.

#include <cstddef>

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

    // Memory of its own pages, outside the heap, that the system is asked to back with large
    // (2 MiB) pages: for a large table read at random, where nearly every access would otherwise
    // miss the address cache once the table spans more small pages than it holds. size is a
    // multiple of kLargePageBytes; null when no such mapping can be made.
    enum : size_t { kLargePageBytes = size_t(2) << 20 };
    static void* MapLargePages(size_t size);
    static void UnmapLargePages(void* p, size_t size);

    // Lets the C library keep the memory that a mass release (an unloaded level) gives back, so
    // that the next load reuses it instead of taking every page from the system again.
    static void KeepReleasedMemory();

    // Gives the system the free pages the C library keeps (KeepReleasedMemory), once a load has
    // settled and the memory it freed is not about to be reused.
    static void ReturnKeptMemory();
};
