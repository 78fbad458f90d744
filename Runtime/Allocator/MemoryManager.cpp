/*
 * Routes labelled allocations, and the program's global new and delete, to a small set of
 * allocators kept in static storage. The label picks the allocator: a heap for ordinary labels,
 * the calling thread's stack for temporary ones, and one of its own for new and delete. A request
 * tries an inlined short path first, then the allocator's general one, and a failure is reported
 * with an overview of the allocators unless the caller opted out. On release the label is a first
 * guess, and a pointer refused there is looked for in the registered allocators. The first use
 * builds the manager.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "Runtime/Allocator/AllocatorReports.h"
#include "Runtime/Allocator/DefaultAllocator.h"
#include "Runtime/Allocator/DefaultAllocatorInline.h"
#include "Runtime/Allocator/NewLabelAllocator.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"

namespace
{
const char* const kSource = "Runtime/Allocator/MemoryManager";

// Built from the same list and in the same order as the label enum, so a label is its own index:
// entry 0 is "Default", 73 the separator and 74 "DefaultTemp".
const char* const kLabelNames[kMemLabelCount] = {
#define ORVEX_LABEL_NAME(name) #name,
    ORVEX_MEM_LABELS(ORVEX_LABEL_NAME)
#undef ORVEX_LABEL_NAME
    "MemLabelSeperator",
#define ORVEX_TEMP_LABEL_NAME(name) #name "Temp",
    ORVEX_MEM_LABELS(ORVEX_TEMP_LABEL_NAME)
#undef ORVEX_TEMP_LABEL_NAME
};

typedef OrvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

// The manager and its allocators exist before any static initialiser runs its first new, so
// they live in static storage: a bump allocator over a zero-initialised buffer.
constexpr size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }
// Requests are rounded up to 16 bytes, so at most 3440 of these bytes can be handed out.
constexpr size_t kBootstrapSize = 3452;
// Mirrors what GetMemoryManager and the constructor take from the buffer, rounded the same way. A
// further allocator made there needs its term here too; otherwise BootstrapNew can run out and the
// constructor would register a null pointer.
static_assert(RoundUp16(sizeof(MemoryManager)) + RoundUp16(sizeof(ThreadTempAllocator)) +
                      4 * RoundUp16(sizeof(DefaultAllocator)) + RoundUp16(sizeof(IphoneNewLabelAllocator)) <=
                  kBootstrapSize,
              "the bootstrap buffer holds the manager and its allocators");

alignas(16) unsigned char gBootstrapBuffer[kBootstrapSize];
// A plain counter is enough: the BootstrapNew calls run inside the one guarded initialisation in
// GetMemoryManager, so no two threads advance it at once.
size_t gBootstrapUsed = 0;

void* BootstrapAllocate(size_t size)
{
    // Keeps the used count a multiple of 16, so that with the aligned buffer each object starts on
    // a 16-byte boundary: a request of 20 bytes moves the count by 32.
    size = RoundUp16(size);
    if (size > kBootstrapSize - gBootstrapUsed)
        return nullptr;
    void* p = gBootstrapBuffer + gBootstrapUsed;
    gBootstrapUsed += size;
    return p;
}

template <class T, class... Args>
T* BootstrapNew(Args... args)
{
    void* p = BootstrapAllocate(sizeof(T));
    return p ? new (p) T(args...) : nullptr;
}

// The allocator behind the global new and delete, once the manager has made it.
IphoneNewLabelAllocator* gNewDeleteAllocator = nullptr;

// An unchecked downcast: valid for m_TLSAllocator, which the constructor makes with exactly this
// type, and for no other allocator of the manager.
ThreadTempAllocator* TempAllocatorOf(BaseAllocator* tls) { return static_cast<ThreadTempAllocator*>(tls); }

// The calling thread's stack allocator for a temporary label (the labels the construction gives
// the thread-local allocator), null for other labels and on threads without one.
__attribute__((always_inline)) inline StackAllocator* ThreadStackOf(BaseAllocator* tls, MemLabelId label)
{
    // The separator counts as temporary because the constructor maps it, like the labels up to
    // 146, to the thread-local allocator. This range and that loop have to change together.
    if (label < kMemLabelSeperator || label >= kMemLabelCount)
        return nullptr;
    return TempAllocatorOf(tls)->GetCurrentAllocator();
}

// Valid alignments are powers of two; 0 or less takes the default.
bool NormalizeAlignment(int& alignment)
{
    if (alignment <= 0)
        alignment = kDefaultMemoryAlignment;
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 16 & 15 is 0,
    // while 24 & 23 is 16 and is refused.
    return (alignment & (alignment - 1)) == 0;
}

#if ORVEX_SANITIZE
} // namespace

// A failed allocation is the caller's to handle (null and the report), also under the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace
{
// The sanitizer only sees blocks that come from the C library one by one.
void* SystemAllocate(size_t size, int alignment)
{
    void* p = nullptr;
    if (alignment <= 16)
        return malloc(size);
    // posix_memalign wants a power of two that is also a multiple of the pointer size; a power of
    // two above 16 is both.
    return posix_memalign(&p, static_cast<size_t>(alignment), size) == 0 ? p : nullptr;
}

void* SystemReallocate(void* ptr, size_t size, int alignment)
{
    if (alignment <= 16)
        return realloc(ptr, size);
    // realloc promises no alignment beyond malloc's own, so the block is moved by hand. When no
    // new block can be had, the old one stays untouched and still belongs to the caller, as with
    // realloc.
    void* moved = SystemAllocate(size, alignment);
    if (moved && ptr)
    {
        // The requested length is not recorded here, so the copy goes by the length the C library
        // reports, capped at the new size when the block shrinks.
        const size_t old = malloc_usable_size(ptr);
        memcpy(moved, ptr, old < size ? old : size);
        free(ptr);
    }
    return moved;
}
#endif

void ReportUnknownPointer(const char* operation, const void* ptr)
{
    char message[160];
    snprintf(message, sizeof(message), "Could not %s pointer %p: no allocator owns it", operation, ptr);
    ReportMemoryError(message, kSource, __LINE__);
}
} // namespace

const char* GetMemLabelName(MemLabelId label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kLabelNames[label];
}

MemoryManager::MemoryManager()
    : m_TLSAllocator(nullptr), m_Allocators(), m_NumAllocators(0), m_LabelAllocators(), m_DefaultAllocators(),
      m_LabelDefaultAllocator()
{
    // The C library is tuned before any allocator exists, so that the settings already hold for
    // the first block taken from it.
    LowLevelAllocator::KeepReleasedMemory();
    m_TLSAllocator = BootstrapNew<ThreadTempAllocator>("ALLOC_TEMP_THREAD");
    // The order of registration is the order in which GetAllocatorContainingPtr searches and the
    // overview prints.
    m_Allocators[m_NumAllocators++] = m_TLSAllocator;

    DefaultAllocator* defaultAllocator = BootstrapNew<DefaultAllocator>("ALLOC_DEFAULT");
    m_Allocators[m_NumAllocators++] = defaultAllocator;
    // Both ranges are filled first and the assignments further down override single labels, so
    // those have to come after. TempOverflow is left on the default heap, where GetAllocator's
    // fallback finds it.
    for (int label = 0; label < kMemLabelSeperator; ++label)
        m_LabelAllocators[label] = defaultAllocator;
    for (int label = kMemLabelSeperator; label < kMemLabelCount; ++label)
        m_LabelAllocators[label] = m_TLSAllocator;

    IphoneNewLabelAllocator* newDelete = BootstrapNew<IphoneNewLabelAllocator>("IOS new_delete");
    // From here on new and delete can reach this allocator directly, although gManager is set only
    // after the constructor returns.
    gNewDeleteAllocator = newDelete;
    m_Allocators[m_NumAllocators++] = newDelete;
    m_LabelAllocators[kMemNewDelete] = newDelete;

    DefaultAllocator* gameObject = BootstrapNew<DefaultAllocator>("ALLOC_GAMEOBJECT");
    m_Allocators[m_NumAllocators++] = gameObject;
    m_LabelAllocators[kMemBaseObject] = gameObject;

    DefaultAllocator* gfx = BootstrapNew<DefaultAllocator>("ALLOC_GFX");
    m_Allocators[m_NumAllocators++] = gfx;
    for (MemLabelId label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                             kMemBatchedGeometry, kMemTexture})
        m_LabelAllocators[label] = gfx;

    DefaultAllocator* profiler = BootstrapNew<DefaultAllocator>("ALLOC_PROFILER");
    m_Allocators[m_NumAllocators++] = profiler;
    for (MemLabelId label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_LabelAllocators[label] = profiler;

    DefaultAllocator* defaults[] = {defaultAllocator, gameObject, gfx, profiler};
    static_assert(sizeof(defaults) / sizeof(defaults[0]) <= kMaxDefaultAllocators, "every default allocator has an index");
    for (int i = 0; i < kMaxDefaultAllocators; ++i)
        m_DefaultAllocators[i] = defaults[i];
    // Zero means that no DefaultAllocator serves the label, so the stored index is one higher:
    // Texture goes to ALLOC_GFX, third in the list, and gets 3. NewDelete and the temporary labels
    // match no entry and stay 0, which sends them to the later branches of AllocateInline and
    // DeallocateInline.
    for (int label = 0; label < kMemLabelCount; ++label)
        for (int i = 0; i < kMaxDefaultAllocators; ++i)
            if (m_DefaultAllocators[i] && m_LabelAllocators[label] == m_DefaultAllocators[i])
                m_LabelDefaultAllocator[label] = static_cast<uint8_t>(i + 1);
}

namespace
{
// Set once the manager exists: the entry points test it instead of calling through the guard.
constinit MemoryManager* gManager = nullptr;

__attribute__((always_inline)) inline MemoryManager& Manager()
{
    // The pointer is constant-initialised, so a call from another file's static initialiser finds
    // null at worst and takes the slow way, which builds the manager.
    MemoryManager* manager = gManager;
    return __builtin_expect(manager != nullptr, 1) ? *manager : GetMemoryManager();
}
} // namespace

MemoryManager& GetMemoryManager()
{
    // The guard of the local static lets one thread build the manager while others wait. The
    // constructor must not come back here, since re-entering the initialisation is undefined. The
    // static is a pointer, so program exit runs no destructor on the manager or its allocators,
    // and a delete from a late static destructor still finds them in place.
    static MemoryManager* const manager = gManager = BootstrapNew<MemoryManager>();
    return *manager;
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelId label)
{
    if (label < 0 || label >= kMemLabelCount)
        return nullptr; // no custom allocator is registered
    BaseAllocator* allocator = m_LabelAllocators[label];
    if (allocator != m_TLSAllocator)
        return allocator;
    // When the thread-local allocator reports no reserved bytes, a temporary label is served by
    // the allocator of TempOverflow instead. The test for that label itself keeps the fallback
    // from pointing back at itself.
    if (label == kMemTempOverflow || m_TLSAllocator->ReservedBytes() != 0)
        return allocator;
    return m_LabelAllocators[kMemTempOverflow];
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    // A linear search that returns the first allocator to claim the pointer. The callers here turn
    // to it once the label's own allocator has failed to claim it.
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_Allocators[i] && m_Allocators[i]->Contains(ptr))
            return m_Allocators[i];
    return nullptr;
}

void* MemoryManager::Allocate(size_t size, int alignment, MemLabelId label, int options, const char* file, int line)
{
    return AllocateInline(size, alignment, label, options, file, line);
}

// The entry points below take the manager's steps inline: they run for every block of the program.
__attribute__((always_inline)) inline OrvexDefaultAllocator<LowLevelAllocator>* MemoryManager::DefaultAllocatorOf(MemLabelId label) const
{
    // Gives the concrete type instead of BaseAllocator, so that the callers can use its inlined
    // AllocateCached and Release. Null means the label is custom or served by another kind of
    // allocator.
    if (label < 0 || label >= kMemLabelCount)
        return nullptr;
    const uint8_t index = m_LabelDefaultAllocator[label];
    return index != 0 ? m_DefaultAllocators[index - 1] : nullptr;
}

__attribute__((always_inline)) inline void* MemoryManager::AllocateInline(size_t size, int alignment, MemLabelId label,
                                                                          int options, const char* file, int line)
{
    // A request for nothing gives null without a report; NewWithLabel raises its size beforehand
    // because of this.
    if (size == 0)
        return nullptr;
#if !ORVEX_SANITIZE
    if (DefaultAllocator* routed = DefaultAllocatorOf(label))
    {
        // Null is not yet a failure: the cache may hold no fitting block, or the size or alignment
        // is invalid. Either way the general path below decides, and there an alignment such as 24
        // is refused.
        if (void* cached = routed->AllocateCached(size, alignment > 0 ? alignment : kDefaultMemoryAlignment))
            return cached;
    }
    else if (label == kMemNewDelete && alignment <= kDefaultMemoryAlignment && gNewDeleteAllocator)
    {
        // This short path takes no alignment, which is why the branch admits requests up to the
        // default one and leaves larger ones to the general path.
        if (void* cached = gNewDeleteAllocator->AllocateCached(size))
            return cached;
    }
    else if (StackAllocator* stack = ThreadStackOf(m_TLSAllocator, label); stack && NormalizeAlignment(alignment))
    {
        // NormalizeAlignment has already replaced a zero or negative alignment in place. A null
        // from the stack ends the request: the manager tries no other allocator after it.
        void* p = stack->Allocate(size, alignment);
        if (__builtin_expect(!p, 0))
            AllocationFailed(size, alignment, label, options, file, line);
        return p;
    }
#endif
    void* p = nullptr;
    BaseAllocator* allocator = GetAllocator(label);
    // A custom label has no allocator, and an alignment that is not a power of two is refused. In
    // both cases p stays null and the request ends as a failed allocation.
    if (__builtin_expect(allocator != nullptr, 1) && NormalizeAlignment(alignment))
    {
#if ORVEX_SANITIZE
        p = SystemAllocate(size, alignment);
#else
        p = allocator->Allocate(size, alignment);
#endif
    }
    if (__builtin_expect(!p, 0))
        AllocationFailed(size, alignment, label, options, file, line);
    return p;
}

void* MemoryManager::AllocatePlaced(size_t size, size_t placeOffset, MemLabelId label, int options, const char* file,
                                    int line)
{
    if (size == 0)
        return nullptr;
    void* p = nullptr;
    if (BaseAllocator* allocator = GetAllocator(label))
    {
#if ORVEX_SANITIZE
        p = SystemAllocate(size, kDefaultMemoryAlignment);
#else
        p = allocator->AllocatePlaced(size, placeOffset);
#endif
    }
    // A placed request carries no alignment of its own, so the report names the default one.
    if (__builtin_expect(!p, 0))
        AllocationFailed(size, kDefaultMemoryAlignment, label, options, file, line);
    return p;
}

void MemoryManager::AllocationFailed(size_t size, int alignment, MemLabelId label, int options, const char* file, int line)
{
    // The option silences the report alone; the caller gets null either way.
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, int alignment, MemLabelId label, int options,
                                const char* file, int line)
{
    // Resizing to nothing releases the block, in every build alike.
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (!NormalizeAlignment(alignment))
    {
        // Nothing has touched the old block yet, so it remains valid after this failure.
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return nullptr;
    }
#if ORVEX_SANITIZE
    void* p = SystemReallocate(ptr, size, alignment);
#else
    BaseAllocator* allocator = GetAllocator(label);
    // The block stays with the allocator that holds it, even when the label names another one. A
    // null ptr has no owner to look for and goes to the label's allocator as it is.
    if (ptr && !(allocator && allocator->Contains(ptr)))
    {
        allocator = GetAllocatorContainingPtr(ptr);
        if (!allocator)
        {
            // Returns ahead of the out-of-memory report below, because the pointer is at fault and
            // not the amount of memory.
            ReportUnknownPointer("reallocate", ptr);
            return nullptr;
        }
    }
    void* p = allocator ? allocator->Reallocate(ptr, size, alignment) : nullptr;
#endif
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    return p;
}

void MemoryManager::Deallocate(void* ptr, MemLabelId label) { DeallocateInline(ptr, label); }

__attribute__((always_inline)) inline void MemoryManager::DeallocateInline(void* ptr, MemLabelId label)
{
    if (!ptr)
        return;
#if ORVEX_SANITIZE
    free(ptr);
#else
    if (DefaultAllocator* routed = DefaultAllocatorOf(label))
    {
        // Release changes nothing and returns false for an address that is not one of this
        // allocator's live blocks. A label that differs from the one used at allocation therefore
        // costs a search, not a wrong release.
        if (__builtin_expect(!routed->Release(ptr), 0))
            DeallocateUnknown(ptr);
        return;
    }
    if (label == kMemNewDelete && gNewDeleteAllocator)
    {
        if (__builtin_expect(!gNewDeleteAllocator->Release(ptr), 0))
            DeallocateUnknown(ptr);
        return;
    }
    if (StackAllocator* stack = ThreadStackOf(m_TLSAllocator, label))
    {
        // A block with a temporary label may have come from the overflow allocator before this
        // thread had its stack. When the stack refuses it, the search finds its owner.
        if (__builtin_expect(!stack->Release(ptr), 0))
            DeallocateUnknown(ptr);
        return;
    }
    // Reached by custom labels, for which the allocator is null, and by temporary labels on a
    // thread without a stack.
    BaseAllocator* allocator = GetAllocator(label);
    if (__builtin_expect(!(allocator && allocator->TryDeallocate(ptr)), 0))
        DeallocateUnknown(ptr);
#endif
}

void MemoryManager::DeallocateUnknown(void* ptr)
{
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    if (owner)
        owner->Deallocate(ptr);
    else
        ReportUnknownPointer("free", ptr); // never handed to the C library: it is not one of ours
}

void MemoryManager::ThreadInitialize(size_t size)
{
    ThreadTempAllocator* tls = TempAllocatorOf(m_TLSAllocator);
    // A second call on the same thread keeps the first stack, whatever size it asks for.
    if (tls->GetCurrentAllocator())
        return;
    // The object comes from the global new, whose label is served by a different allocator, so
    // making the stack does not depend on the stack.
    tls->SetCurrentAllocator(new StackAllocator(size, "ALLOC_TEMP_THREAD"));
}

void MemoryManager::ThreadCleanup()
{
    // delete accepts null, so a thread that has no stack may come through here as well.
    delete TempAllocatorOf(m_TLSAllocator)->TakeCurrentAllocator();
}

size_t MemoryManager::GetTempAllocatedSize() { return m_TLSAllocator->UsedBytes(); }

template <class Text>
void AppendMemoryOverview(MemoryManager& manager, Text& text, MemLabelId label)
{
    // Text may be a std::string or the labelled string of OutOfMemoryError; operator+= is all it
    // needs. Lines are formatted in this local buffer, so nothing but the growth of the text asks
    // for memory.
    char line[256];
    text += "Memory overview\n\n";
    // A custom label gives null, which matches no listed allocator; the overview then has the
    // summary lines and no histogram.
    BaseAllocator* labelAllocator = manager.GetAllocator(label);
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocatorAt(i);
        if (!allocator)
            continue;
        snprintf(line, sizeof(line), "\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->Name(),
                 allocator->UsedBytes(), allocator->PeakUsedBytes(), allocator->ReservedBytes());
        text += line;
        if (allocator != labelAllocator)
            continue;
        uint32_t used[30] = {};
        uint32_t freeBlocks[30] = {};
        allocator->UsedBlockHistogram(used, 30);
        allocator->FreeBlockHistogram(freeBlocks, 30);
        snprintf(line, sizeof(line), "%-15s|%10s|%10s|\n", "Size", "Num Used", "Num Free");
        text += line;
        for (int j = 0; j < 29; ++j)
        {
            if (used[j] == 0 && freeBlocks[j] == 0)
                continue;
            // Bucket j stands for the sizes from 2^j to 2^(j+1) - 1, so j = 4 prints as 16-31.
            snprintf(line, sizeof(line), "%7u-%-7u|%10u|%10u|\n", 1u << j, (2u << j) - 1, used[j], freeBlocks[j]);
            text += line;
        }
    }
}

void MemoryManager::GetMemoryOverview(std::string& text, MemLabelId label) { AppendMemoryOverview(*this, text, label); }

void MemoryManager::OutOfMemoryError(size_t size, int alignment, MemLabelId label, int line, const char* file)
{
    try
    {
        LabelledString<kMemMemoryProfilerStringTemp> report;
        // Reserved in one piece so that a report of up to 30720 characters does not allocate again
        // while memory is short. If even this throws, the handler below prints a fixed text that
        // needs no string.
        report.reserve(30720);
        char part[512];
        report += "Could not allocate memory: System out of memory!\n";
        snprintf(part, sizeof(part), "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, alignment,
                 GetMemLabelName(label));
        report += part;
        snprintf(part, sizeof(part), "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
        report += part;
        AppendMemoryOverview(*this, report, label);
        PrintMemoryReport(report.c_str());
        ReportMemoryError(report.c_str(), kSource, __LINE__);
    }
    catch (const std::bad_alloc&)
    {
        // Not even the report fits: say the least.
        PrintMemoryReport("Could not allocate memory: System out of memory!\n");
    }
}

void* AllocateAlignedWithLabel(size_t size, int alignment, MemLabelId label, int options, const char* file, int line)
{
    return Manager().AllocateInline(size, alignment, label, options, file, line);
}

void* AllocatePlacedWithLabel(size_t size, size_t placeOffset, MemLabelId label, int options, const char* file,
                              int line)
{
    return Manager().AllocatePlaced(size, placeOffset, label, options, file, line);
}

void* AllocateWithLabel(size_t size, MemLabelId label, const char* file, int line)
{
    // No option is set, so a failure is reported before null comes back.
    return Manager().AllocateInline(size, kDefaultMemoryAlignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateAlignedWithLabel(void* ptr, size_t size, int alignment, MemLabelId label, int options,
                                 const char* file, int line)
{
    return Manager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void ReleaseWithLabel(void* ptr, MemLabelId label) { Manager().DeallocateInline(ptr, label); }

void ReleaseWithLabelAtLocation(void* ptr, MemLabelId label, const char*, int) { ReleaseWithLabel(ptr, label); }

void ReleaseWithLabelToSystem(void* ptr, MemLabelId label)
{
    if (!ptr)
        return;
#if !ORVEX_SANITIZE
    // The pages go before the block: once freed, its memory may belong to another block.
    MemoryManager& manager = GetMemoryManager();
    // BlockSize has to be asked of the allocator that really holds the block, and the label may
    // name another one. For an unknown pointer no pages are dropped and the release below reports
    // it.
    BaseAllocator* allocator = manager.GetAllocator(label);
    if (!allocator || !allocator->Contains(ptr))
        allocator = manager.GetAllocatorContainingPtr(ptr);
    // Whole pages inside the block are dropped, not its ragged ends: with 4096-byte pages, 10000
    // bytes starting 16 bytes into a page give back one page. What lies before ptr, such as a
    // default heap block's header, stays intact for the release that follows.
    if (allocator)
        LowLevelAllocator::ReleasePages(ptr, allocator->BlockSize(ptr));
#endif
    ReleaseWithLabel(ptr, label);
}

void* CheckAllocationResult(void* ptr, size_t size, int alignment, MemLabelId label, const char* file, int line)
{
    // The report does not replace the result: null is still returned, and the caller has to deal
    // with it.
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
    // The manager answers a size of zero with null, but a successful new must return a non-null
    // pointer, so an empty request becomes a small real one.
    if (size == 0)
        size = 4;
    if (alignment < kDefaultMemoryAlignment)
        alignment = kDefaultMemoryAlignment;
    // The location text stands in for the file and the line is 0, so a report reads "Line:0 in
    // Overloaded New". No option is set, so the nothrow forms print the report too.
    void* p = GetMemoryManager().Allocate(size, static_cast<int>(alignment), kMemNewDelete, kAllocateOptionNone, location, 0);
    // The report has been printed already; constructing into null would be a crash.
    if (!p && mayThrow)
        throw std::bad_alloc();
    return p;
}

// Small blocks of the default alignment come straight from the calling thread's cache where it
// holds one: the same allocator the manager would route the new/delete label to.
__attribute__((always_inline)) inline void* NewCached(size_t size)
{
#if ORVEX_MEMORY_MANAGER_USES_C_LIBRARY
    return nullptr;
#else
    // Null until the manager's constructor has made it. A new before that goes through
    // NewWithLabel, whose call to GetMemoryManager builds the manager.
    IphoneNewLabelAllocator* allocator = gNewDeleteAllocator;
    return __builtin_expect(allocator != nullptr, 1) ? allocator->AllocateCached(size) : nullptr;
#endif
}

__attribute__((always_inline)) inline void DeleteWithLabel(void* p)
{
#if !ORVEX_MEMORY_MANAGER_USES_C_LIBRARY
    IphoneNewLabelAllocator* allocator = gNewDeleteAllocator;
    // A null pointer, a missing allocator or a refused block falls through to the labelled
    // release, which ignores null and searches the other allocators.
    if (__builtin_expect(p != nullptr && allocator != nullptr, 1) && allocator->Release(p))
        return;
#endif
    ReleaseWithLabel(p, kMemNewDelete);
}
} // namespace

void* operator new(size_t size)
{
    // Null here means no more than that the shortcut had no block to give; NewWithLabel then deals
    // with size zero, failure and the exception.
    if (void* p = NewCached(size))
        return p;
    return NewWithLabel(size, kDefaultMemoryAlignment, "Overloaded New", true);
}
void* operator new[](size_t size)
{
    if (void* p = NewCached(size))
        return p;
    return NewWithLabel(size, kDefaultMemoryAlignment, "Overloaded New[]", true);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms differ in the last argument passed on: after a failure they return null
    // where the others throw.
    if (void* p = NewCached(size))
        return p;
    return NewWithLabel(size, kDefaultMemoryAlignment, "Overloaded New", false);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    if (void* p = NewCached(size))
        return p;
    return NewWithLabel(size, kDefaultMemoryAlignment, "Overloaded New[]", false);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    // The cache shortcut takes a size and no alignment, so the aligned forms go to NewWithLabel at
    // once, which raises an alignment below the default to it.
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

// The forms below share one release. The size and alignment passed in are ignored, since the
// pointer alone is used to find the block, so memory from plain, array, aligned and nothrow new is
// released alike.
void operator delete(void* p) noexcept { DeleteWithLabel(p); }
void operator delete[](void* p) noexcept { DeleteWithLabel(p); }
void operator delete(void* p, size_t) noexcept { DeleteWithLabel(p); }
void operator delete[](void* p, size_t) noexcept { DeleteWithLabel(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { DeleteWithLabel(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { DeleteWithLabel(p); }
void operator delete(void* p, std::align_val_t) noexcept { DeleteWithLabel(p); }
void operator delete[](void* p, std::align_val_t) noexcept { DeleteWithLabel(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { DeleteWithLabel(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { DeleteWithLabel(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteWithLabel(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteWithLabel(p); }
