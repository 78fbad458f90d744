#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Allocator/SmallBlockCache.h"
#include "Runtime/Allocator/SmallBlockPages.h"
#include "Runtime/Threads/Thread.h"
#include "tests/fixtures/ConsoleCapture.h"
#include "tests/fixtures/ResidentPages.h"

namespace
{
#define SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY()                                            \
    if (ORVEX_MEMORY_MANAGER_USES_C_LIBRARY)                                          \
    GTEST_SKIP() << "sanitizer build: the memory manager hands blocks to the C library"

const char* OwnerName(const void* p)
{
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(p);
    return owner ? owner->Name() : "none";
}

// Runs a function on an engine thread (which has its own temporary allocator).
template <class F>
void OnEngineThread(F function)
{
    Thread thread;
    thread.Run([](void* f) -> void* { (*static_cast<F*>(f))(); return nullptr; }, &function);
    thread.WaitForExit();
}
} // namespace

TEST(MemoryLabels, NamesByValue)
{
    const struct
    {
        MemLabelId label;
        const char* name;
    } cases[] = {{kMemDefault, "Default"}, {kMemNewDelete, "NewDelete"}, {kMemBaseObject, "BaseObject"},
                 {kMemTempOverflow, "TempOverflow"}, {kMemPS3RSXBuffers, "PS3RSXBuffers"},
                 {73, "MemLabelSeperator"}, {74, "DefaultTemp"}, {kMemMemoryProfilerStringTemp, "MemoryProfilerStringTemp"},
                 {146, "PS3RSXBuffersTemp"}, {147, "Custom"}, {500, "Custom"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetMemLabelName(c.label), c.name) << c.label;
    EXPECT_EQ(kMemBaseObject, 29);
    EXPECT_EQ(kMemMemoryProfilerStringTemp, 113);
    EXPECT_EQ(kMemTempAlloc, kMemDefaultTemp);
}

TEST(MemoryManagerTest, LabelsRouteToTheirAllocators)
{
    MemoryManager& manager = GetMemoryManager();
    const struct
    {
        MemLabelId label;
        const char* allocator;
    } cases[] = {{kMemDefault, "ALLOC_DEFAULT"}, {kMemSTL, "ALLOC_DEFAULT"}, {kMemTempOverflow, "ALLOC_DEFAULT"},
                 {kMemNewDelete, "IOS new_delete"}, {kMemBaseObject, "ALLOC_GAMEOBJECT"},
                 {kMemDynamicGeometry, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"}, {kMemTexture, "ALLOC_GFX"},
                 {kMemGeometry, "ALLOC_GFX"}, {kMemProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfilerString, "ALLOC_PROFILER"},
                 // The main thread of a test has no temporary allocator: temp labels take the heap.
                 {kMemTempAlloc, "ALLOC_DEFAULT"}, {kMemLabelSeperator, "ALLOC_DEFAULT"}};
    for (const auto& c : cases)
        EXPECT_STREQ(manager.GetAllocator(c.label)->Name(), c.allocator) << GetMemLabelName(c.label);
    EXPECT_EQ(manager.GetAllocator(kMemLabelCount), nullptr);
    EXPECT_EQ(manager.GetAllocator(kMemLabelCount + 5), nullptr);

    const char* onThread = nullptr;
    OnEngineThread([&] { onThread = GetMemoryManager().GetAllocator(kMemTempAlloc)->Name(); });
    EXPECT_STREQ(onThread, "ALLOC_TEMP_THREAD");
}

TEST(MemoryManagerTest, BlocksLandInTheirLabelsAllocator)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    const struct
    {
        MemLabelId label;
        const char* allocator;
    } cases[] = {{kMemDefault, "ALLOC_DEFAULT"}, {kMemBaseObject, "ALLOC_GAMEOBJECT"}, {kMemTexture, "ALLOC_GFX"},
                 {kMemNewDelete, "IOS new_delete"}, {kMemProfiler, "ALLOC_PROFILER"}, {kMemTempAlloc, "ALLOC_DEFAULT"}};
    for (const auto& c : cases)
    {
        void* p = AllocateWithLabel(48, c.label, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(OwnerName(p), c.allocator) << GetMemLabelName(c.label);
        ReleaseWithLabel(p, c.label);
        EXPECT_STREQ(OwnerName(p), "none");
    }

    int* object = new int(5);
    EXPECT_STREQ(OwnerName(object), "IOS new_delete");
    delete object;
}

TEST(MemoryManagerTest, ReleaseUnderAnotherLabelReachesTheOwner)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    BaseAllocator* gfx = GetMemoryManager().GetAllocator(kMemTexture);
    const size_t before = gfx->UsedBytes();
    void* p = AllocateWithLabel(256, kMemTexture, __FILE__, __LINE__);
    EXPECT_EQ(gfx->UsedBytes(), before + 256);
    ReleaseWithLabel(p, kMemDefault);
    EXPECT_EQ(gfx->UsedBytes(), before);

    void* q = AllocateWithLabel(64, kMemBaseObject, __FILE__, __LINE__);
    q = ReallocateAlignedWithLabel(q, 128, 16, kMemNewDelete, 0, __FILE__, __LINE__);
    EXPECT_STREQ(OwnerName(q), "ALLOC_GAMEOBJECT");
    ReleaseWithLabel(q, kMemNewDelete);
}

// The whole pages of a block released to the system leave the process, while the bytes of the
// blocks around it, on the partly covered pages at its ends, stay; the counts drop as for a
// plain release. Blocks of every label's kind, and of sizes with and without whole pages.
TEST(MemoryManagerTest, ReleaseToSystemGivesTheBlocksWholePagesBackAndKeepsItsNeighbours)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    const struct
    {
        MemLabelId label;
        size_t size;
        int alignment;
    } cases[] = {{kMemTexture, 4 << 20, 32}, {kMemTexture, 300000, 16}, {kMemDefault, 1 << 20, 16},
                 {kMemNewDelete, 2 << 20, 16}, {kMemTexture, 100, 16}, {kMemTexture, 6000, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size) + " bytes under " + GetMemLabelName(c.label));
        uint8_t* before = static_cast<uint8_t*>(AllocateWithLabel(64, c.label, __FILE__, __LINE__));
        uint8_t* block = static_cast<uint8_t*>(AllocateAlignedWithLabel(c.size, c.alignment, c.label, 0, __FILE__, __LINE__));
        uint8_t* after = static_cast<uint8_t*>(AllocateWithLabel(64, c.label, __FILE__, __LINE__));
        ASSERT_TRUE(before && block && after);
        std::memset(before, 0x5A, 64);
        std::memset(block, 0xC3, c.size);
        std::memset(after, 0xA5, 64);
        BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(block);
        ASSERT_NE(owner, nullptr);
        const size_t used = owner->UsedBytes();
        EXPECT_EQ(ResidentWholePages(block, c.size), WholePages(block, c.size));

        ReleaseWithLabelToSystem(block, c.label);
        EXPECT_EQ(ResidentWholePages(block, c.size, 1), 0u);
        if (std::strcmp(owner->Name(), "IOS new_delete") != 0)
            EXPECT_EQ(owner->UsedBytes(), used - c.size);
        EXPECT_STREQ(OwnerName(block), "none");
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ(before[i], 0x5A) << i;
            ASSERT_EQ(after[i], 0xA5) << i;
        }
        ReleaseWithLabel(before, c.label);
        ReleaseWithLabel(after, c.label);
    }
    ReleaseWithLabelToSystem(nullptr, kMemTexture);
}

// Some C libraries hand out 8-byte aligned blocks for the smallest sizes; the new/delete label's
// blocks must stay its own through every size (the suite also runs over those libraries).
TEST(MemoryManagerTest, NewDeleteBlocksStayOwnedAtEverySize)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    for (size_t size : {size_t(1), size_t(5), size_t(8), size_t(9), size_t(24), size_t(600), size_t(1000)})
    {
        void* p = AllocateWithLabel(size, kMemNewDelete, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(OwnerName(p), "IOS new_delete") << size;
        for (size_t to : {size_t(3), size_t(700), size_t(7)})
        {
            p = ReallocateAlignedWithLabel(p, to, 16, kMemNewDelete, 0, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_STREQ(OwnerName(p), "IOS new_delete") << size << " -> " << to;
        }
        ReleaseWithLabel(p, kMemNewDelete);
        EXPECT_STREQ(OwnerName(p), "none") << size;
    }
}

// Small blocks come from the engine's pages, not the C library's heap, whose free-chunk merging
// grows with the blocks it holds: a level's worth of them leaves that heap as it was.
TEST(MemoryManagerTest, SmallBlocksStayOutOfTheCLibraryHeap)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    for (MemLabelId label : {kMemDefault, kMemBaseObject, kMemNewDelete})
        std::thread([label] {
            const size_t kBlocks = 20000;
            std::vector<void*> blocks(kBlocks);
            const size_t heapBefore = mallinfo2().uordblks;
            for (size_t i = 0; i < kBlocks; ++i)
                blocks[i] = AllocateWithLabel(16 + i % 300, label, __FILE__, __LINE__);
            const size_t heapAfter = mallinfo2().uordblks;
            for (void* p : blocks)
                ReleaseWithLabel(p, label);
            // The C library holds only the block tables (a leaf for each 4 MB of pages).
            EXPECT_LT(heapAfter - heapBefore, size_t(1) << 20) << GetMemLabelName(label);
        }).join();
}

TEST(MemoryManagerTest, ZeroSizes)
{
    ConsoleCapture console;
    EXPECT_EQ(AllocateAlignedWithLabel(0, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    EXPECT_TRUE(console.writes().empty());

    volatile size_t zero = 0;
    char* p = static_cast<char*>(::operator new(zero));
    ASSERT_NE(p, nullptr);
    memset(p, 1, 4);
    ::operator delete(p);

    // Resizing to 0 releases the block without a report.
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemDefault);
    const size_t before = heap->UsedBytes();
    void* block = AllocateWithLabel(64, kMemDefault, __FILE__, __LINE__);
    EXPECT_EQ(ReallocateAlignedWithLabel(block, 0, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(heap->UsedBytes(), before);
    EXPECT_TRUE(console.writes().empty());
}

TEST(MemoryManagerTest, OutOfMemoryReport)
{
    ConsoleCapture console;
    // The size plus alignment and header would wrap: refused, not wrapped.
    EXPECT_EQ(AllocateAlignedWithLabel(SIZE_MAX - 8, 16, kMemTexture, 0, "Runtime/Test/Caller", 77), nullptr);
    const std::string all = console.All();
    EXPECT_NE(all.find("Could not allocate memory: System out of memory!\n"), std::string::npos);
    EXPECT_NE(all.find("Trying to allocate: " + std::to_string(SIZE_MAX - 8) + "B with 16 alignment. MemoryLabel: Texture\n"),
              std::string::npos);
    EXPECT_NE(all.find("Allocation happend at: Line:77 in Runtime/Test/Caller\n"), std::string::npos);
    EXPECT_NE(all.find("Memory overview\n\n"), std::string::npos);
    // Printed as is, then logged as an error through the sink.
    ASSERT_EQ(console.writes().size(), 2u);
    EXPECT_EQ(console.writes()[0].kind, kConsolePrintDirect);
    EXPECT_NE(console.writes()[1].text.find("(Filename: Runtime/Allocator/MemoryManager Line:"), std::string::npos);
}

TEST(MemoryManagerTest, OutOfMemoryForCustomLabelAndSilentOption)
{
    ConsoleCapture console;
    EXPECT_EQ(AllocateAlignedWithLabel(32, 16, kMemLabelCount + 3, 0, "F", 1), nullptr);
    EXPECT_NE(console.All().find("MemoryLabel: Custom\n"), std::string::npos);

    ConsoleCapture quiet;
    EXPECT_EQ(AllocateAlignedWithLabel(SIZE_MAX, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "F", 1), nullptr);
    EXPECT_EQ(AllocateAlignedWithLabel(32, 16, kMemLabelCount + 3, kAllocateOptionReturnNullIfOutOfMemory, "F", 1), nullptr);
    EXPECT_TRUE(quiet.writes().empty());
}

TEST(MemoryManagerTest, OverviewListsAllocatorsInOrder)
{
    std::string text;
    GetMemoryManager().GetMemoryOverview(text, kMemDefault);
    ASSERT_EQ(text.find("Memory overview\n\n"), 0u);
    const char* names[] = {"ALLOC_TEMP_THREAD", "ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    size_t position = 0;
    for (const char* name : names)
    {
        const size_t found = text.find(std::string("\n[ ") + name + " ] used: ", position);
        ASSERT_NE(found, std::string::npos) << name;
        position = found + 1;
    }
    EXPECT_NE(text.find("Size           |  Num Used|  Num Free|\n"), std::string::npos);
}

TEST(MemoryManagerTest, UnknownPointerIsReportedNotFreed)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    static char notOurs[64];
    ConsoleCapture console;
    ReleaseWithLabel(notOurs + 16, kMemDefault);
    EXPECT_NE(console.All().find("no allocator owns it"), std::string::npos);
    EXPECT_EQ(ReallocateAlignedWithLabel(notOurs + 16, 128, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);

    // A pointer into the middle of a live block is not the block.
    char* block = static_cast<char*>(AllocateWithLabel(64, kMemDefault, __FILE__, __LINE__));
    ConsoleCapture second;
    ReleaseWithLabel(block + 8, kMemDefault);
    EXPECT_NE(second.All().find("no allocator owns it"), std::string::npos);
    EXPECT_STREQ(OwnerName(block), "ALLOC_DEFAULT");
    ReleaseWithLabel(block, kMemDefault);
}

TEST(MemoryManagerTest, ThreadTemporaryAllocator)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    // On the test's main thread temp labels fall back to the heap and free under the same label.
    void* heapTemp = AllocateWithLabel(100, kMemTempAlloc, __FILE__, __LINE__);
    EXPECT_STREQ(OwnerName(heapTemp), "ALLOC_DEFAULT");
    ReleaseWithLabel(heapTemp, kMemTempAlloc);
    EXPECT_EQ(GetMemoryManager().GetTempAllocatedSize(), 0u);

    size_t reserved = 0, reservedAgain = 0, inUse = 0, afterFree = 0;
    const char* owner = nullptr;
    OnEngineThread([&] {
        MemoryManager& manager = GetMemoryManager();
        BaseAllocator* temp = manager.GetAllocator(kMemTempAlloc);
        reserved = temp->ReservedBytes();
        void* first = AllocateWithLabel(1000, kMemTempAlloc, __FILE__, __LINE__);
        manager.ThreadInitialize(4096); // already has one: nothing changes
        reservedAgain = temp->ReservedBytes();
        inUse = manager.GetTempAllocatedSize();
        owner = OwnerName(first);
        ReleaseWithLabel(first, kMemTempAlloc);
        afterFree = manager.GetTempAllocatedSize();
    });
    EXPECT_EQ(reserved, Thread::kTempAllocatorSize);
    EXPECT_EQ(reservedAgain, Thread::kTempAllocatorSize);
    EXPECT_EQ(inUse, 1000u);
    EXPECT_STREQ(owner, "ALLOC_TEMP_THREAD");
    EXPECT_EQ(afterFree, 0u);
}

TEST(MemoryManagerTest, TempOverflowOnAFullThreadStack)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    size_t heapGrowth = 0, inUse = 0;
    bool inThreadStack = false;
    OnEngineThread([&] {
        BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemTempOverflow);
        const size_t before = heap->UsedBytes();
        void* big = AllocateWithLabel(Thread::kTempAllocatorSize * 2, kMemTempAlloc, __FILE__, __LINE__);
        heapGrowth = heap->UsedBytes() - before;
        inUse = GetMemoryManager().GetTempAllocatedSize();
        inThreadStack = GetMemoryManager().GetAllocator(kMemTempAlloc)->Contains(big);
        ReleaseWithLabel(big, kMemTempAlloc);
    });
    EXPECT_GE(heapGrowth, Thread::kTempAllocatorSize * 2);
    EXPECT_EQ(inUse, Thread::kTempAllocatorSize * 2);
    EXPECT_TRUE(inThreadStack);
}

TEST(MemoryManagerTest, LabelledContainers)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemSTL);
    const size_t before = heap->UsedBytes();
    {
        std::vector<int, stl_allocator<int, kMemSTL>> values(1000, 3);
        EXPECT_GE(heap->UsedBytes() - before, 1000 * sizeof(int));
        EXPECT_STREQ(OwnerName(values.data()), "ALLOC_DEFAULT");
    }
    EXPECT_EQ(heap->UsedBytes(), before);
}

namespace
{
// Allocated while the program's static initialisers run.
int* const gAllocatedDuringStaticInitialisation = new int(42);
} // namespace

TEST(MemoryManagerTest, WorksFromStaticInitialisation)
{
    ASSERT_NE(gAllocatedDuringStaticInitialisation, nullptr);
    EXPECT_EQ(*gAllocatedDuringStaticInitialisation, 42);
    if (!ORVEX_MEMORY_MANAGER_USES_C_LIBRARY)
    {
        EXPECT_STREQ(OwnerName(gAllocatedDuringStaticInitialisation), "IOS new_delete");
    }
}

TEST(MemoryManagerTest, ConcurrentThreadsKeepTheCountsExact)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    const MemLabelId labels[] = {kMemDefault, kMemBaseObject, kMemNewDelete, kMemTempAlloc};
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemDefault);
    BaseAllocator* objects = GetMemoryManager().GetAllocator(kMemBaseObject);
    const size_t heapBefore = heap->UsedBytes();
    const size_t objectsBefore = objects->UsedBytes();

    struct Work
    {
        const MemLabelId* labels;
        std::vector<void*> handedOver; // freed by the main thread afterwards
        bool ok = true;
    } work[4];
    Thread threads[4];
    for (int t = 0; t < 4; ++t)
    {
        work[t].labels = labels;
        threads[t].Run([](void* p) -> void* {
            Work* w = static_cast<Work*>(p);
            void* live[64] = {};
            for (int i = 0; i < 4000; ++i)
            {
                const int slot = (i * 37) % 64;
                const MemLabelId label = w->labels[i % 4];
                if (live[slot])
                    ReleaseWithLabel(live[slot], kMemDefault); // any label reaches the owner
                live[slot] = AllocateWithLabel(16 + (i % 200), label, __FILE__, __LINE__);
                w->ok = w->ok && live[slot] != nullptr;
            }
            for (void* p : live)
                if (p && GetMemoryManager().GetAllocator(kMemTempAlloc)->Contains(p))
                    ReleaseWithLabel(p, kMemTempAlloc); // temp blocks go on their own thread
                else
                    w->handedOver.push_back(p);
            return nullptr;
        }, &work[t]);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    for (Work& w : work)
    {
        EXPECT_TRUE(w.ok);
        for (void* p : w.handedOver)
            ReleaseWithLabel(p, kMemNewDelete);
    }
    EXPECT_EQ(heap->UsedBytes(), heapBefore);
    EXPECT_EQ(objects->UsedBytes(), objectsBefore);
}

// Small blocks freed on a thread wait in its cache for that label's next allocations of their
// size, and are no one's blocks meanwhile. Lists the thread stops drawing on go back to the C
// library once it asks for other sizes; lists it keeps drawing on stay.
TEST(MemoryManagerTest, ThreadCacheServesLabelsAndGivesUnusedSizesBack)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    const struct
    {
        MemLabelId label;
        const char* allocator;
    } cases[] = {{kMemDefault, "ALLOC_DEFAULT"}};
    for (const auto& c : cases)
    {
        std::thread([&] {
            const size_t kBlocks = 2 * SmallBlockCache::kReserveBytes / 48;
            const size_t kMisses = 2 * SmallBlockCache::kMissesPerSweep;
            std::vector<void*> blocks(kBlocks);
            auto allocateAll = [&] {
                for (void*& p : blocks)
                    p = AllocateWithLabel(40, c.label, __FILE__, __LINE__);
            };
            auto releaseAll = [&] {
                for (void* p : blocks)
                    ReleaseWithLabel(p, c.label);
            };
            allocateAll();
            const std::set<void*> first(blocks.begin(), blocks.end());
            releaseAll();
            EXPECT_GE(SmallBlockCache::CachedBytesOfThisThread(), kBlocks * 48);
            for (void* p : first)
                ASSERT_STREQ(OwnerName(p), "none");

            allocateAll();
            // A few other blocks of the size that the thread freed before may come first.
            size_t reused = 0;
            for (void* p : blocks)
            {
                reused += first.count(p);
                ASSERT_STREQ(OwnerName(p), c.allocator);
            }
            EXPECT_GE(reused, kBlocks - kBlocks / 100) << c.allocator;
            releaseAll();

            // Other sizes asked for while the thread keeps drawing on the cached list: it stays.
            std::vector<void*> others;
            for (size_t i = 0; i < kMisses; ++i)
            {
                ReleaseWithLabel(AllocateWithLabel(40, c.label, __FILE__, __LINE__), c.label);
                others.push_back(AllocateWithLabel(300, c.label, __FILE__, __LINE__));
            }
            EXPECT_GE(SmallBlockCache::CachedBytesOfThisThread(), kBlocks * 48);
            // Only other sizes: the list goes back.
            for (size_t i = 0; i < kMisses; ++i)
                others.push_back(AllocateWithLabel(300, c.label, __FILE__, __LINE__));
            EXPECT_LT(SmallBlockCache::CachedBytesOfThisThread(), SmallBlockCache::kReserveBytes);
            for (void* p : others)
                ReleaseWithLabel(p, c.label);

            // A second free of a cached block is refused, not cached twice.
            ConsoleCapture console;
            void* once = AllocateWithLabel(488, c.label, __FILE__, __LINE__);
            ReleaseWithLabel(once, c.label);
            ReleaseWithLabel(once, c.label);
            EXPECT_NE(console.All().find("no allocator owns it"), std::string::npos);
            void* a = AllocateWithLabel(488, c.label, __FILE__, __LINE__);
            void* b = AllocateWithLabel(488, c.label, __FILE__, __LINE__);
            EXPECT_NE(a, b);
            ReleaseWithLabel(a, c.label);
            ReleaseWithLabel(b, c.label);

            // A size whose blocks some C libraries give more capacity than its class: they come
            // back all the same.
            std::vector<void*> larger(kBlocks / 4);
            for (void*& p : larger)
                p = AllocateWithLabel(136, c.label, __FILE__, __LINE__);
            const std::set<void*> firstLarger(larger.begin(), larger.end());
            for (void* p : larger)
                ReleaseWithLabel(p, c.label);
            size_t reusedLarger = 0;
            for (void*& p : larger)
                reusedLarger += firstLarger.count(p = AllocateWithLabel(136, c.label, __FILE__, __LINE__));
            EXPECT_GE(reusedLarger, larger.size() - larger.size() / 100) << c.allocator;
            for (void* p : larger)
                ReleaseWithLabel(p, c.label);
        }).join();
    }
}

// The new/delete label's small blocks are known by their address: a freed one is no one's and
// serves the thread's next blocks of its size, a second free of it is refused, and an address
// inside a live block, or a default-allocator block among the same pages, is not the label's.
TEST(MemoryManagerTest, NewDeletePagedBlocksAreKnownByTheirAddress)
{
    SKIP_WHEN_BLOCKS_GO_TO_C_LIBRARY();
    std::thread([] {
        std::vector<void*> blocks(4096);
        for (void*& p : blocks)
            p = AllocateWithLabel(40, kMemNewDelete, __FILE__, __LINE__);
        const std::set<void*> first(blocks.begin(), blocks.end());
        for (void* p : blocks)
        {
            ASSERT_STREQ(OwnerName(p), "IOS new_delete");
            EXPECT_STREQ(OwnerName(static_cast<char*>(p) + 16), "none");
            ReleaseWithLabel(p, kMemNewDelete);
            ASSERT_STREQ(OwnerName(p), "none");
        }
        // Freed blocks serve later requests: rounds of the same allocations stay within the first
        // round's blocks and a chunk of fresh ones, whatever order the pages hand them out in.
        std::set<void*> seen = first;
        for (int round = 0; round < 8; ++round)
        {
            for (void*& p : blocks)
                seen.insert(p = AllocateWithLabel(40, kMemNewDelete, __FILE__, __LINE__));
            for (void* p : blocks)
                ReleaseWithLabel(p, kMemNewDelete);
        }
        EXPECT_LE(seen.size(), blocks.size() + SmallBlockPages::kChunkBytes / 48);

        ConsoleCapture console;
        void* once = AllocateWithLabel(488, kMemNewDelete, __FILE__, __LINE__);
        ReleaseWithLabel(once, kMemNewDelete);
        ReleaseWithLabel(once, kMemNewDelete);
        EXPECT_NE(console.All().find("no allocator owns it"), std::string::npos);
        void* a = AllocateWithLabel(488, kMemNewDelete, __FILE__, __LINE__);
        void* b = AllocateWithLabel(488, kMemNewDelete, __FILE__, __LINE__);
        EXPECT_NE(a, b);

        // A default block of the same pages, freed under the new/delete label, reaches its owner.
        BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemDefault);
        const size_t before = heap->UsedBytes();
        void* d = AllocateWithLabel(40, kMemDefault, __FILE__, __LINE__);
        EXPECT_TRUE(SmallBlockPages::Owns(d));
        ReleaseWithLabel(d, kMemNewDelete);
        EXPECT_EQ(heap->UsedBytes(), before);
        ReleaseWithLabel(a, kMemNewDelete);
        ReleaseWithLabel(b, kMemNewDelete);
    }).join();
}
