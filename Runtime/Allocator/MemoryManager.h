#pragma once
// Every heap block of the engine belongs to a memory label; the memory manager maps each label to
// one allocator. The global new and delete go through it from static initialisation on.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Allocator/MemLabels.h"

class BaseAllocator;
class LowLevelAllocator;
template <class LLAllocator>
class OrvexDefaultAllocator;

enum AllocateOptions
{
    kAllocateOptionNone = 0,
    // A failed allocation returns null without the out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

enum { kDefaultMemoryAlignment = 16 };

// Sanitizer builds hand every block straight to the C library, so that the sanitizer sees each.
#if ORVEX_SANITIZE
#define ORVEX_MEMORY_MANAGER_USES_C_LIBRARY 1
#else
#define ORVEX_MEMORY_MANAGER_USES_C_LIBRARY 0
#endif

void* AllocateAlignedWithLabel(size_t size, int alignment, MemLabelId label, int options,
                               const char* file, int line);
void* AllocateWithLabel(size_t size, MemLabelId label, const char* file, int line);
// A block of the default alignment placed placeOffset bytes past a multiple of 4 KiB where the
// label's allocator can place it so (BaseAllocator::AllocatePlaced).
void* AllocatePlacedWithLabel(size_t size, size_t placeOffset, MemLabelId label, int options,
                              const char* file, int line);
void* ReallocateAlignedWithLabel(void* ptr, size_t size, int alignment, MemLabelId label, int options,
                                 const char* file, int line);
void ReleaseWithLabel(void* ptr, MemLabelId label);
void ReleaseWithLabelAtLocation(void* ptr, MemLabelId label, const char* file, int line);
// Frees a block and gives the memory of the whole pages it spans back to the system at once,
// where a plain free leaves it to the heap (which keeps freed memory for the next load). For
// large blocks that nothing of their size follows soon: a texture's pixels after upload.
void ReleaseWithLabelToSystem(void* ptr, MemLabelId label);
void* CheckAllocationResult(void* ptr, size_t size, int alignment, MemLabelId label,
                            const char* file, int line);

#define ORVEX_MALLOC(label, size) AllocateWithLabel((size), (label), __FILE__, __LINE__)
#define ORVEX_MALLOC_ALIGNED(label, size, alignment) \
    AllocateAlignedWithLabel((size), (alignment), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ORVEX_REALLOC_ALIGNED(label, ptr, size, alignment) \
    ReallocateAlignedWithLabel((ptr), (size), (alignment), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ORVEX_FREE(label, ptr) ReleaseWithLabel((ptr), (label))
#define ORVEX_FREE_TO_SYSTEM(label, ptr) ReleaseWithLabelToSystem((ptr), (label))

class MemoryManager
{
public:
    enum { kMaxAllocators = 16 };

    MemoryManager();

    void* Allocate(size_t size, int alignment, MemLabelId label, int options = kAllocateOptionNone,
                   const char* file = nullptr, int line = 0);
    void* AllocatePlaced(size_t size, size_t placeOffset, MemLabelId label, int options = kAllocateOptionNone,
                         const char* file = nullptr, int line = 0);
    void* Reallocate(void* ptr, size_t size, int alignment, MemLabelId label,
                     int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
    void Deallocate(void* ptr, MemLabelId label);
    void DeallocateUnknown(void* ptr);

    BaseAllocator* GetAllocator(MemLabelId label);
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);
    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }

    // Gives the calling thread its own temporary stack allocator of the given block size.
    void ThreadInitialize(size_t size);
    void ThreadCleanup();
    size_t GetTempAllocatedSize();

    void GetMemoryOverview(std::string& text, MemLabelId label);
    void OutOfMemoryError(size_t size, int alignment, MemLabelId label, int line, const char* file);

private:
    friend void* AllocateAlignedWithLabel(size_t, int, MemLabelId, int, const char*, int);
    friend void* AllocateWithLabel(size_t, MemLabelId, const char*, int);
    friend void ReleaseWithLabel(void*, MemLabelId);
    __attribute__((always_inline)) void* AllocateInline(size_t size, int alignment, MemLabelId label, int options,
                                                        const char* file, int line);
    __attribute__((always_inline)) void DeallocateInline(void* ptr, MemLabelId label);
    // The default allocator the label routes to, null for the other kinds.
    __attribute__((always_inline)) OrvexDefaultAllocator<LowLevelAllocator>* DefaultAllocatorOf(MemLabelId label) const;
    __attribute__((noinline, cold)) void AllocationFailed(size_t size, int alignment, MemLabelId label, int options,
                                                          const char* file, int line);

    BaseAllocator* m_TLSAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    int m_NumAllocators;
    BaseAllocator* m_LabelAllocators[kMemLabelCount];
    // Labels routed to a default allocator name it (index + 1, 0 for none), so that the entry
    // points can take a cached block of it without a virtual call.
    enum { kMaxDefaultAllocators = 4 };
    OrvexDefaultAllocator<LowLevelAllocator>* m_DefaultAllocators[kMaxDefaultAllocators];
    uint8_t m_LabelDefaultAllocator[kMemLabelCount];
};

MemoryManager& GetMemoryManager();
