#include "Runtime/Allocator/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kLabelNames[kMemLabelCount] = {
#define ORVEX_LABEL_NAME(name) #name,
    ORVEX_MEM_LABELS(ORVEX_LABEL_NAME)
#undef ORVEX_LABEL_NAME
    "MemLabelSeperator",
#define ORVEX_TEMP_LABEL_NAME(name) #name "Temp",
    ORVEX_MEM_LABELS(ORVEX_TEMP_LABEL_NAME)
#undef ORVEX_TEMP_LABEL_NAME
};

void* RawAllocate(size_t size, int alignment)
{
    if (alignment < 16)
        alignment = 16;
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<size_t>(alignment), size) != 0)
        return nullptr;
    return p;
}
} // namespace

const char* GetMemLabelName(MemLabelId label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kLabelNames[label];
}

MemoryManager::MemoryManager() : m_TLSAllocator(nullptr), m_Allocators(), m_NumAllocators(0), m_LabelAllocators() {}

MemoryManager& GetMemoryManager()
{
    alignas(MemoryManager) static unsigned char storage[sizeof(MemoryManager)];
    static MemoryManager* manager = new (storage) MemoryManager();
    return *manager;
}

void* MemoryManager::Allocate(size_t size, int alignment, MemLabelId label, int options, const char* file, int line)
{
    if (size == 0)
        return nullptr;
    void* p = RawAllocate(size, alignment);
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    return p;
}

void* MemoryManager::Reallocate(void* ptr, size_t size, int alignment, MemLabelId label, int options,
                                const char* file, int line)
{
    void* p = realloc(ptr, size);
    if (!p && size != 0 && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    return p;
}

void MemoryManager::Deallocate(void* ptr, MemLabelId) { free(ptr); }
void MemoryManager::DeallocateUnknown(void* ptr) { free(ptr); }
BaseAllocator* MemoryManager::GetAllocator(MemLabelId) { return nullptr; }
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void*) { return nullptr; }
void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
size_t MemoryManager::GetTempAllocatedSize() { return 0; }
void MemoryManager::GetMemoryOverview(std::string& text, MemLabelId) { text += "Memory overview\n\n"; }

void MemoryManager::OutOfMemoryError(size_t size, int alignment, MemLabelId label, int line, const char* file)
{
    char report[512];
    snprintf(report, sizeof(report),
             "Could not allocate memory: System out of memory!\n"
             "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
             "Allocation happend at: Line:%d in %s\n",
             size, alignment, GetMemLabelName(label), line, file ? file : "");
    PrintToConsole("%s", report);
    WriteLogEntry(report, 0, "Runtime/Allocator/MemoryManager", __LINE__, kMemoryError, 0, 0);
}

void* AllocateAlignedWithLabel(size_t size, int alignment, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

void* AllocateWithLabel(size_t size, MemLabelId label, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, kDefaultMemoryAlignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateAlignedWithLabel(void* ptr, size_t size, int alignment, MemLabelId label, int options,
                                 const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void ReleaseWithLabel(void* ptr, MemLabelId label)
{
    if (ptr)
        GetMemoryManager().Deallocate(ptr, label);
}

void ReleaseWithLabelAtLocation(void* ptr, MemLabelId label, const char*, int) { ReleaseWithLabel(ptr, label); }

void* CheckAllocationResult(void* ptr, size_t size, int alignment, MemLabelId label, const char* file, int line)
{
    if (!ptr)
        GetMemoryManager().OutOfMemoryError(size, alignment, label, line, file);
    return ptr;
}

// The program's global new and delete. Defined beside the manager so that every program that
// links the manager also takes these.
namespace
{
void* NewWithLabel(size_t size, size_t alignment, const char* location, bool mayThrow)
{
    if (size == 0)
        size = 4;
    if (alignment < kDefaultMemoryAlignment)
        alignment = kDefaultMemoryAlignment;
    void* p = GetMemoryManager().Allocate(size, static_cast<int>(alignment), kMemNewDelete, kAllocateOptionNone, location, 0);
    // The report has been printed already; constructing into null would be a crash.
    if (!p && mayThrow)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(size_t size) { return NewWithLabel(size, kDefaultMemoryAlignment, "Overloaded New", true); }
void* operator new[](size_t size) { return NewWithLabel(size, kDefaultMemoryAlignment, "Overloaded New[]", true); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewWithLabel(size, kDefaultMemoryAlignment, "Overloaded New", false);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewWithLabel(size, kDefaultMemoryAlignment, "Overloaded New[]", false);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return NewWithLabel(size, static_cast<size_t>(alignment), "Overloaded New", true);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewWithLabel(size, static_cast<size_t>(alignment), "Overloaded New[]", true);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewWithLabel(size, static_cast<size_t>(alignment), "Overloaded New", false);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewWithLabel(size, static_cast<size_t>(alignment), "Overloaded New[]", false);
}

void operator delete(void* p) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete[](void* p) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete(void* p, size_t) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, size_t) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseWithLabel(p, kMemNewDelete); }
