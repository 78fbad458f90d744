#include "Runtime/Allocator/AllocationBlockTable.h"
#include "Runtime/Allocator/DefaultAllocator.h"
#include "Runtime/Allocator/DefaultAllocatorInline.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SmallBlockPages.h"
#include "Runtime/Allocator/StackAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(HighestBitTest, Values)
{
    const struct
    {
        uint32_t value;
        int bit;
    } cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {0x80, 7}, {65536, 16}, {0x00ff0000, 23}, {4294967295u, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(HighestBit(c.value), c.bit) << c.value;
}

TEST(BlockTableTest, CoversFortyEightBitAddresses)
{
    AllocationBlockTable<LowLevelAllocator> table;
    // Two of them on either side of a leaf's end.
    const uintptr_t addresses[] = {0x1000, 0x3f'fff0, 0x40'0008, 0x55d0'1234'5670, 0x7fff'ffff'fff8, 0x7f12'0000'0008};
    for (uintptr_t a : addresses)
        ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(a)));
    for (uintptr_t a : addresses)
    {
        EXPECT_TRUE(table.Contains(reinterpret_cast<void*>(a))) << std::hex << a;
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(a + 8))) << std::hex << a;
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(a + 4))) << std::hex << a;
        // Same low 32 bits in another part of the address space.
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(a ^ 0x0100'0000'0000))) << std::hex << a;
    }
    EXPECT_FALSE(table.Insert(reinterpret_cast<void*>(uintptr_t(1) << 48)));
    EXPECT_FALSE(table.Contains(reinterpret_cast<void*>((uintptr_t(1) << 48) | 0x1000)));
    const size_t tableBytes = table.TableBytes();
    EXPECT_GT(tableBytes, 0u);
    for (uintptr_t a : addresses)
        EXPECT_TRUE(table.Remove(reinterpret_cast<void*>(a))) << std::hex << a;
    for (uintptr_t a : addresses)
    {
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(a)));
        EXPECT_FALSE(table.Remove(reinterpret_cast<void*>(a))) << "removed twice " << std::hex << a;
    }
    // Emptied levels stay for the next blocks: filling again makes no new table.
    EXPECT_EQ(table.TableBytes(), tableBytes);
    for (uintptr_t a : addresses)
        ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(a - 8)));
    EXPECT_EQ(table.TableBytes(), tableBytes);
}

// A byte per block: neighbours on the 16-byte grid are apart, and addresses off it are refused.
TEST(BlockTableTest, BytePerBlockTableKeepsBlocksOnItsGrid)
{
    AllocationBlockTable<LowLevelAllocator, true> table;
    const uintptr_t addresses[] = {0x1000, 0x55d0'1234'5670, 0x7fff'ffff'fff0};
    for (uintptr_t a : addresses)
        ASSERT_TRUE(table.Insert(reinterpret_cast<void*>(a)));
    EXPECT_FALSE(table.Insert(reinterpret_cast<void*>(uintptr_t(0x2008))));
    for (uintptr_t a : addresses)
    {
        EXPECT_TRUE(table.Contains(reinterpret_cast<void*>(a))) << std::hex << a;
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(a + 16))) << std::hex << a;
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(a + 8))) << std::hex << a;
        EXPECT_TRUE(table.Remove(reinterpret_cast<void*>(a))) << std::hex << a;
        EXPECT_FALSE(table.Remove(reinterpret_cast<void*>(a))) << "removed twice " << std::hex << a;
    }
}

// Several tables used in turn on one thread, as an object and its strings are: every address lies
// in the same leaf region, so a hint that crossed tables would mark or find it in the wrong one.
TEST(BlockTableTest, TablesUsedInTurnKeepTheirOwnBlocks)
{
    const int kTables = 11; // more tables than hint slots, so some share a slot
    std::vector<std::unique_ptr<AllocationBlockTable<LowLevelAllocator>>> tables;
    for (int i = 0; i < kTables; ++i)
        tables.push_back(std::make_unique<AllocationBlockTable<LowLevelAllocator>>());
    const uintptr_t base = 0x55d0'0000'4000;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < kTables; ++i)
            ASSERT_TRUE(tables[i]->Insert(reinterpret_cast<void*>(base + 8 * (round * kTables + i))));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < kTables; ++i)
            for (int j = 0; j < kTables; ++j)
                EXPECT_EQ(tables[j]->Contains(reinterpret_cast<void*>(base + 8 * (round * kTables + i))), i == j)
                    << "block of table " << i << " asked of table " << j;
    for (int i = kTables; i-- > 0;)
    {
        EXPECT_FALSE(tables[(i + 1) % kTables]->Remove(reinterpret_cast<void*>(base + 8 * i)));
        EXPECT_TRUE(tables[i]->Remove(reinterpret_cast<void*>(base + 8 * i)));
        EXPECT_FALSE(tables[i]->Contains(reinterpret_cast<void*>(base + 8 * i)));
    }
}

class DefaultAllocatorTest : public ::testing::Test
{
protected:
    OrvexDefaultAllocator<LowLevelAllocator> allocator{"TEST_DEFAULT"};
};

TEST_F(DefaultAllocatorTest, AlignedBlockHeaderAndCounts)
{
    void* p = allocator.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    const auto header = OrvexDefaultAllocator<LowLevelAllocator>::ReadHeader(p);
    EXPECT_EQ(header.alignment, 64);
    EXPECT_EQ(header.marker, 0x0DF);
    EXPECT_EQ(header.size, 100u);
    uint16_t lastWord;
    memcpy(&lastWord, static_cast<char*>(p) - 2, 2);
    EXPECT_EQ(lastWord & 0xf, 6);
    EXPECT_EQ(allocator.UsedBytes(), 100u);
    EXPECT_EQ(allocator.OverheadBytes(), 64u + 7u);
    EXPECT_EQ(allocator.BlockSize(p), 100u);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(p) + 4));

    allocator.Deallocate(p);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    EXPECT_EQ(allocator.OverheadBytes(), 0u);
    EXPECT_EQ(allocator.PeakUsedBytes(), 100u);
    EXPECT_EQ(allocator.LiveAllocationCount(), 0u);
}

// Offsets off the 16-byte grid take the next one up, and one past the period's last wraps to 0.
TEST_F(DefaultAllocatorTest, PlacedBlocksLieAtTheirOffsetAndResizeAndFreeAsAnyOther)
{
    const struct
    {
        size_t asked, placed;
    } cases[] = {{0, 0}, {16, 16}, {2048, 2048}, {2050, 2064}, {4080, 4080}, {4090, 0}, {4096 + 32, 32}};
    const size_t size = 200 * 1024 + 5;
    for (const auto& c : cases)
    {
        char* p = static_cast<char*>(allocator.AllocatePlaced(size, c.asked));
        ASSERT_NE(p, nullptr) << c.asked;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, c.placed) << c.asked;
        EXPECT_EQ(allocator.BlockSize(p), size);
        EXPECT_TRUE(allocator.Contains(p));
        EXPECT_EQ(allocator.UsedBytes(), size);
        EXPECT_EQ(allocator.OverheadBytes(), 4096u + 7u);
        for (size_t i = 0; i < size; i += 997)
            p[i] = static_cast<char>(i);
        p[size - 1] = 'e';
        char* q = static_cast<char*>(allocator.Reallocate(p, 2 * size, 16));
        ASSERT_NE(q, nullptr);
        for (size_t i = 0; i < size; i += 997)
            ASSERT_EQ(q[i], static_cast<char>(i)) << c.asked << " at " << i;
        EXPECT_EQ(q[size - 1], 'e');
        EXPECT_EQ(allocator.OverheadBytes(), 16u + 7u);
        allocator.Deallocate(q);
        EXPECT_EQ(allocator.UsedBytes(), 0u);
        EXPECT_EQ(allocator.LiveAllocationCount(), 0u);
    }
    EXPECT_EQ(allocator.AllocatePlaced(0, 2048), nullptr);
    EXPECT_EQ(allocator.AllocatePlaced(SIZE_MAX, 2048), nullptr);
}

TEST_F(DefaultAllocatorTest, LargeSizesSurviveTheHeader)
{
    const size_t size = (size_t(1) << 20) + 12345; // uses both size fields of the header
    void* p = allocator.Allocate(size, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(allocator.BlockSize(p), size);
    allocator.Deallocate(p);
}

TEST_F(DefaultAllocatorTest, RefusesRequestsThatCannotBeRecordedOrWouldWrap)
{
    EXPECT_EQ(allocator.Allocate(0, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(SIZE_MAX, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 20, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(size_t(1) << 31, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(16, 3), nullptr);
    EXPECT_EQ(allocator.Allocate(16, 1 << 16), nullptr);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
}

TEST_F(DefaultAllocatorTest, ReallocateKeepsContentsAcrossAlignments)
{
    char* p = static_cast<char*>(allocator.Allocate(40, 16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i)
        p[i] = static_cast<char>(i);
    char* q = static_cast<char*>(allocator.Reallocate(p, 4000, 128));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 128, 0u);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(q[i], static_cast<char>(i));
    EXPECT_EQ(allocator.UsedBytes(), 4000u);
    EXPECT_EQ(allocator.OverheadBytes(), 128u + 7u);
    EXPECT_TRUE(allocator.Contains(q));
    EXPECT_EQ(allocator.Reallocate(q, SIZE_MAX, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(q)); // a failed resize leaves the block as it was
    allocator.Deallocate(q);
    EXPECT_EQ(allocator.LiveAllocationCount(), 0u);
}

// Neighbouring blocks of different threads share table words: a lost bit shows as a live block
// that the allocator disowns, a lost count as a figure left over at the end.
TEST_F(DefaultAllocatorTest, ThreadsAllocateAndFreeAtOnceWithoutLosingBlocksOrCounts)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 3000;
    std::atomic<int> disowned{0};
    std::vector<std::vector<void*>> blocks(kThreads, std::vector<void*>(kBlocks));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
            {
                for (void*& p : blocks[t])
                    p = allocator.Allocate(8 + (&p - blocks[t].data()) % 120, 16);
                for (void* p : blocks[t])
                    disowned += p && !allocator.Contains(p);
                for (void* p : blocks[t])
                    disowned += !allocator.TryDeallocate(p);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(disowned.load(), 0);
    EXPECT_EQ(allocator.LiveAllocationCount(), 0u);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    EXPECT_EQ(allocator.OverheadBytes(), 0u);
    EXPECT_GE(allocator.PeakUsedBytes(), size_t(kBlocks) * 8);
    for (void* p : blocks[0])
        EXPECT_FALSE(allocator.TryDeallocate(p)) << "freed twice";
}

// A paged block is known by its mark: only at its own start, only to its own allocator, and no
// longer once freed. Blocks of the smaller alignments start in the second half of their cell.
TEST_F(DefaultAllocatorTest, PagedBlocksAreKnownOnlyAtTheirStartAndToTheirOwner)
{
    if (ORVEX_MEMORY_MANAGER_USES_C_LIBRARY)
        GTEST_SKIP() << "no engine pages in this build";
    OrvexDefaultAllocator<LowLevelAllocator> other("TEST_OTHER");
    for (int alignment : {4, 8, 16})
        for (size_t size : {1, 40, 300})
        {
            void* p = allocator.Allocate(size, alignment);
            char* c = static_cast<char*>(p);
            ASSERT_TRUE(SmallBlockPages::Owns(p)) << size << " at " << alignment;
            EXPECT_TRUE(allocator.Contains(p));
            EXPECT_FALSE(other.Contains(p));
            EXPECT_FALSE(other.TryDeallocate(p));
            // The user's bytes may look like a header before any address inside the block (only
            // bytes of the request: past them may lie the next block's free-list link).
            const uint16_t lookalike = (0x0DF << 4) | 4;
            for (size_t offset : {6, 14})
                if (offset + sizeof lookalike <= size)
                    memcpy(c + offset, &lookalike, sizeof lookalike);
            for (char* inside : {c - 8, c + 8, c + 16})
                EXPECT_FALSE(allocator.Contains(inside)) << size << " at " << alignment << ", " << inside - c;
            allocator.Deallocate(p);
            EXPECT_FALSE(allocator.Contains(p));
            EXPECT_FALSE(allocator.TryDeallocate(p)) << "freed twice";
        }
    EXPECT_EQ(allocator.LiveAllocationCount(), 0u);
}

// Count and overhead share one figure per thread; a thread that frees blocks of another holds a
// figure below zero, which must still sum to both counts exactly.
TEST_F(DefaultAllocatorTest, CountAndOverheadStayExactWhenBlocksAreFreedOnAnotherThread)
{
    const int alignments[] = {16, 64, 4096};
    std::vector<void*> blocks;
    std::thread([&] {
        for (int i = 0; i < 3000; ++i)
            blocks.push_back(allocator.Allocate(8 + i % 700, alignments[i % 3]));
    }).join();
    EXPECT_EQ(allocator.LiveAllocationCount(), 3000u);
    EXPECT_EQ(allocator.OverheadBytes(), 1000u * (16 + 7 + 64 + 7 + 4096 + 7));
    for (size_t i = 0; i < blocks.size(); i += 2)
        allocator.Deallocate(blocks[i]);
    EXPECT_EQ(allocator.LiveAllocationCount(), 1500u);
    EXPECT_EQ(allocator.OverheadBytes(), 500u * (16 + 7 + 64 + 7 + 4096 + 7));
    for (size_t i = 1; i < blocks.size(); i += 2)
        allocator.Deallocate(blocks[i]);
    EXPECT_EQ(allocator.LiveAllocationCount(), 0u);
    EXPECT_EQ(allocator.OverheadBytes(), 0u);
}

// Freed bytes stay with the freeing thread as credit for its next allocations; the figures must
// come out as if every block were counted in one place, on both sides of the credit limit.
TEST_F(DefaultAllocatorTest, UsedAndPeakStayExactOnOneThreadThroughFreesAndReuse)
{
    struct Step
    {
        size_t size; // allocate this many bytes; 0 frees the most recent live block
    };
    const Step steps[] = {{1000}, {0},      {600},    {300},    {200},    {0},      {0},     {0},
                          {300000}, {300000}, {0},    {0},      {100000}, {700000}, {0},     {0},
                          {64},     {1 << 20}, {0},   {40},     {0},      {0}};
    std::vector<std::pair<void*, size_t>> live;
    size_t used = 0;
    size_t peak = 0;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        if (steps[i].size)
        {
            void* p = allocator.Allocate(steps[i].size, 16);
            ASSERT_NE(p, nullptr);
            live.emplace_back(p, steps[i].size);
            used += steps[i].size;
            peak = std::max(peak, used);
        }
        else
        {
            ASSERT_FALSE(live.empty());
            allocator.Deallocate(live.back().first);
            used -= live.back().second;
            live.pop_back();
        }
        EXPECT_EQ(allocator.UsedBytes(), used) << "step " << i;
        EXPECT_EQ(allocator.PeakUsedBytes(), peak) << "step " << i;
    }
    EXPECT_TRUE(live.empty());
}

// Many small blocks carry the thread's share across its bounds both ways (debt paid to the
// shared figure, credit handed back): used and peak stay exact at every step.
TEST_F(DefaultAllocatorTest, UsedAndPeakStayExactAcrossTheThreadShareBounds)
{
    std::vector<void*> blocks(6000);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        blocks[i] = allocator.Allocate(100, 16);
        ASSERT_EQ(allocator.UsedBytes(), (i + 1) * 100);
        ASSERT_EQ(allocator.PeakUsedBytes(), (i + 1) * 100);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        allocator.Deallocate(blocks[i]);
        ASSERT_EQ(allocator.UsedBytes(), (blocks.size() - i - 1) * 100);
    }
    for (size_t i = 0; i < blocks.size() / 2; ++i)
        blocks[i] = allocator.Allocate(200, 16);
    EXPECT_EQ(allocator.UsedBytes(), 600000u);
    EXPECT_EQ(allocator.PeakUsedBytes(), 600000u);
    blocks[blocks.size() / 2] = allocator.Allocate(1, 16);
    EXPECT_EQ(allocator.PeakUsedBytes(), 600001u);
    for (size_t i = 0; i <= blocks.size() / 2; ++i)
        allocator.Deallocate(blocks[i]);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
}

// A thread that frees blocks of another and ends hands its credit back: the used bytes stay
// exact and the peak does not grow by what the ended thread freed.
TEST_F(DefaultAllocatorTest, EndedThreadsGiveTheirCreditBack)
{
    std::vector<void*> blocks(1000);
    for (void*& p : blocks)
        p = allocator.Allocate(100, 16);
    ASSERT_EQ(allocator.PeakUsedBytes(), 100000u);
    std::thread([&] {
        for (void* p : blocks)
            allocator.Deallocate(p);
    }).join();
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    for (void*& p : blocks)
        p = allocator.Allocate(50, 16);
    EXPECT_EQ(allocator.UsedBytes(), 50000u);
    EXPECT_EQ(allocator.PeakUsedBytes(), 100000u);
    for (void* p : blocks)
        allocator.Deallocate(p);
}

// A thread may still hold credit for an allocator that is gone when it ends; it must not write
// into the allocator's memory then.
TEST(DefaultAllocatorLifetimeTest, ThreadEndingAfterItsAllocatorWentIsHarmless)
{
    auto* allocator = new OrvexDefaultAllocator<LowLevelAllocator>("TEST_SHORT_LIVED");
    std::atomic<int> stage{0};
    std::thread thread([&] {
        allocator->Deallocate(allocator->Allocate(4096, 16));
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    delete allocator;
    stage = 2;
    thread.join();
}

// Collapsing touched small pages into large ones copies them: the advice must keep every byte,
// at the block's unaligned edges too, whichever way it goes.
TEST(LowLevelAllocatorTest, PageAdviceKeepsTheContents)
{
    const size_t large = LowLevelAllocator::kLargePageBytes;
    for (size_t size : {size_t(4096), large + 4096, 3 * large + 123})
    {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        std::vector<uint8_t> block(size);
        for (size_t i = 0; i < size; ++i)
            block[i] = uint8_t(i * 131 + i / 4096);
        const std::vector<uint8_t> expected = block;
        LowLevelAllocator::AdviseLargePages(block.data(), size);
        EXPECT_EQ(block, expected);
        LowLevelAllocator::AdviseSmallPages(block.data(), size);
        EXPECT_EQ(block, expected);
    }
}

// Every class hands out distinct 16-byte aligned blocks of its capacity; a freed block serves the
// thread's next block of its class.
TEST(SmallBlockPagesTest, ClassesHandOutTheirCapacityAndReuseFreedBlocks)
{
    for (size_t capacity = SmallBlockPages::kClassBytes; capacity <= SmallBlockPages::kMaxCapacity;
         capacity += SmallBlockPages::kClassBytes)
    {
        std::vector<char*> blocks(3 * SmallBlockPages::kBatchBytes / capacity);
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            blocks[i] = static_cast<char*>(SmallBlockPages::Allocate(capacity));
            ASSERT_NE(blocks[i], nullptr) << capacity;
            EXPECT_TRUE(SmallBlockPages::Owns(blocks[i]));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
            EXPECT_EQ(SmallBlockPages::CapacityOf(blocks[i]), capacity);
            memset(blocks[i], int(i), capacity);
        }
        std::set<char*> distinct(blocks.begin(), blocks.end());
        EXPECT_EQ(distinct.size(), blocks.size()) << capacity;
        for (size_t i = 0; i < blocks.size(); ++i)
            ASSERT_EQ(blocks[i][capacity - 1], char(i)) << "a neighbour overwrote block " << i << " of " << capacity;
        for (char* block : blocks)
            SmallBlockPages::Free(block);
        char* again = static_cast<char*>(SmallBlockPages::Allocate(capacity));
        EXPECT_EQ(again, blocks.back()) << capacity;
        SmallBlockPages::Free(again);
    }
    int onStack = 0;
    EXPECT_FALSE(SmallBlockPages::Owns(&onStack));
    std::unique_ptr<char[]> fromHeap(new char[64 * 1024]);
    EXPECT_FALSE(SmallBlockPages::Owns(fromHeap.get()));
}

// Blocks a thread freed are not lost with it: an ended thread's lists go to the shared ones,
// and another thread's allocations take them back before carving new pages.
TEST(SmallBlockPagesTest, BlocksOfAnEndedThreadServeTheOthers)
{
    const size_t capacity = 208;   // a class the other tests leave alone
    const size_t count = 5 * SmallBlockPages::kBatchBytes / capacity;
    std::set<void*> freedByThread;
    std::thread([&] {
        std::vector<void*> blocks(count);
        for (void*& block : blocks)
            block = SmallBlockPages::Allocate(capacity);
        for (void* block : blocks)
        {
            freedByThread.insert(block);
            SmallBlockPages::Free(block);
        }
    }).join();
    std::thread([&] {
        size_t reused = 0;
        std::vector<void*> blocks(count);
        for (void*& block : blocks)
            reused += freedByThread.count(block = SmallBlockPages::Allocate(capacity));
        EXPECT_EQ(reused, count);
        for (void* block : blocks)
            SmallBlockPages::Free(block);
    }).join();
}

// Small blocks come from the pages and large ones from the C library; resizing between the two
// keeps the contents, the counts and the ownership.
TEST_F(DefaultAllocatorTest, ResizingBetweenPagesAndTheCLibraryKeepsContents)
{
#if ORVEX_SANITIZE
    GTEST_SKIP() << "sanitizer build: blocks come from the C library";
#endif
    char* p = static_cast<char*>(allocator.Allocate(24, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(SmallBlockPages::Owns(p));
    std::iota(p, p + 24, char(1));
    const size_t sizes[] = {400, 5000, 100000, 300, 20};
    size_t kept = 24;
    for (size_t size : sizes)
    {
        char* q = static_cast<char*>(allocator.Reallocate(p, size, 16));
        ASSERT_NE(q, nullptr) << size;
        EXPECT_EQ(SmallBlockPages::Owns(q), size <= 400) << size;
        kept = std::min(kept, size);
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(q[i], char(i + 1)) << size;
        EXPECT_EQ(allocator.UsedBytes(), size);
        EXPECT_EQ(allocator.LiveAllocationCount(), 1u);
        EXPECT_TRUE(allocator.Contains(q));
        if (q != p)
            EXPECT_FALSE(allocator.Contains(p)) << size;
        p = q;
    }
    allocator.Deallocate(p);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    EXPECT_EQ(allocator.LiveAllocationCount(), 0u);
}

class StackAllocatorTest : public ::testing::Test
{
protected:
    StackAllocator stack{4096, "ALLOC_TEMP_THREAD"};
};

TEST_F(StackAllocatorTest, OutOfOrderFreesAreDeferred)
{
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(stack.InBlock(a) && stack.InBlock(b) && stack.InBlock(c));
    EXPECT_EQ(stack.UsedBytes(), 600u);

    stack.Deallocate(a);
    stack.Deallocate(b);
    EXPECT_EQ(stack.UsedBytes(), 300u);
    EXPECT_TRUE(stack.Contains(a)); // still held until c goes
    stack.Deallocate(c);
    EXPECT_EQ(stack.UsedBytes(), 0u);
    EXPECT_FALSE(stack.Contains(a));

    void* next = stack.Allocate(10, 16);
    EXPECT_EQ(next, a);
    stack.Deallocate(next);
}

// In every order of freeing, an overflow block goes back to the heap exactly when no live
// allocation above it remains, and the block empties in the end.
TEST_F(StackAllocatorTest, FreesInEveryOrderReleaseWhatNothingLiveHolds)
{
    // Two in the block, then two that overflow (a block past the space left, and the one after).
    const size_t sizes[] = {1000, 1000, 3000, 100};
    std::vector<int> order = {0, 1, 2, 3};
    do
    {
        void* blocks[4];
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(blocks[i] = stack.Allocate(sizes[i], 16), nullptr);
        ASSERT_TRUE(stack.InBlock(blocks[1]) && !stack.InBlock(blocks[2]) && !stack.InBlock(blocks[3]));
        bool freed[4] = {};
        for (int index : order)
        {
            stack.Deallocate(blocks[index]);
            freed[index] = true;
            int top = 3;
            while (top >= 0 && freed[top])
                --top;
            for (int i = 2; i < 4; ++i)
                EXPECT_EQ(stack.Contains(blocks[i]), i <= top) << "block " << i << " after freeing " << index;
        }
        EXPECT_EQ(stack.UsedBytes(), 0u);
        void* next = stack.Allocate(10, 16);
        EXPECT_EQ(next, blocks[0]);
        stack.Deallocate(next);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(StackAllocatorTest, OverflowGoesToTheHeapUntilFreed)
{
    const size_t heapBefore = GetMemoryManager().GetAllocator(kMemTempOverflow)->UsedBytes();
    void* inBlock = stack.Allocate(64, 16);
    void* big = stack.Allocate(8000, 16);
    void* after = stack.Allocate(16, 16);
    ASSERT_TRUE(inBlock && big && after);
    EXPECT_TRUE(stack.InBlock(inBlock));
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_FALSE(stack.InBlock(after));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_TRUE(stack.Contains(after));
    EXPECT_EQ(stack.BlockSize(big), 8000u);
    if (!ORVEX_MEMORY_MANAGER_USES_C_LIBRARY)
    {
        // "TempOverflow" is served by the default heap.
        BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemTempOverflow);
        EXPECT_STREQ(heap->Name(), "ALLOC_DEFAULT");
        EXPECT_GE(heap->UsedBytes() - heapBefore, 8000u + 16u);
    }

    stack.Deallocate(after);
    stack.Deallocate(big);
    void* back = stack.Allocate(16, 16);
    EXPECT_TRUE(stack.InBlock(back));
    stack.Deallocate(back);
    stack.Deallocate(inBlock);
    EXPECT_EQ(stack.UsedBytes(), 0u);
}

// Past the block, allocations are stacked in a segment of the heap: one header each, in address
// order, and the heap holds the segment rather than a block per allocation.
TEST_F(StackAllocatorTest, OverflowIsStackedInSegments)
{
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemTempOverflow);
    const size_t heapBefore = heap->UsedBytes();
    void* filler = stack.Allocate(4000, 16);
    std::vector<char*> overflow;
    for (int i = 0; i < 50; ++i)
        overflow.push_back(static_cast<char*>(stack.Allocate(100, 16)));
    ASSERT_TRUE(filler && overflow.back());
    for (size_t i = 1; i < overflow.size(); ++i)
        EXPECT_EQ(overflow[i] - overflow[i - 1], 144) << i; // 100 bytes up to 16, then a 32-byte header space
    EXPECT_EQ(stack.SegmentBytes(), StackAllocator::kMinSegmentBytes);
    if (!ORVEX_MEMORY_MANAGER_USES_C_LIBRARY)
        EXPECT_EQ(heap->UsedBytes() - heapBefore, StackAllocator::kMinSegmentBytes);
    // A block larger than a segment gets one of its own.
    void* big = stack.Allocate(3 * StackAllocator::kMinSegmentBytes, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_GT(stack.SegmentBytes(), 4 * StackAllocator::kMinSegmentBytes);
    EXPECT_TRUE(stack.Contains(big));
    stack.Deallocate(big);
    EXPECT_FALSE(stack.Contains(big));
    EXPECT_EQ(stack.SegmentBytes(), StackAllocator::kMinSegmentBytes); // not kept as a spare
    for (size_t i = overflow.size(); i-- > 0;)
        stack.Deallocate(overflow[i]);
    stack.Deallocate(filler);
    EXPECT_EQ(stack.UsedBytes(), 0u);
}

// Emptied segments wait for the next overflow; after a burst, smaller overflows let them go,
// halving what is kept each time down to what the overflow uses.
TEST_F(StackAllocatorTest, SparesDrainAfterABurst)
{
    const size_t segment = StackAllocator::kMinSegmentBytes;
    const size_t nearlyASegment = segment - 1024; // two never share a segment
    auto overflow = [&](int segments) {
        std::vector<void*> blocks;
        for (int i = 0; i < segments; ++i)
            blocks.push_back(stack.Allocate(nearlyASegment, 16));
        for (size_t i = blocks.size(); i-- > 0;)
            stack.Deallocate(blocks[i]);
        return stack.SegmentBytes() / segment;
    };
    EXPECT_EQ(overflow(8), 8u);
    const size_t kept[] = {4, 2, 1, 1};
    for (size_t expected : kept)
        EXPECT_EQ(overflow(1), expected);
    EXPECT_EQ(overflow(3), 3u);
    EXPECT_EQ(stack.UsedBytes(), 0u);
}

// Whatever is still allocated, and the spares, go back to the heap with the allocator.
TEST(StackAllocatorLifetimeTest, DestructionReturnsTheOverflow)
{
    if (ORVEX_MEMORY_MANAGER_USES_C_LIBRARY)
        GTEST_SKIP() << "the C library holds every block";
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemTempOverflow);
    const size_t heapBefore = heap->UsedBytes();
    {
        StackAllocator stack(4096, "ALLOC_TEMP_THREAD");
        stack.Deallocate(stack.Allocate(20000, 16)); // leaves a spare
        ASSERT_NE(stack.Allocate(4000, 16), nullptr);
        ASSERT_NE(stack.Allocate(8000, 16), nullptr);
        ASSERT_NE(stack.Allocate(100, 16), nullptr);
        EXPECT_GT(heap->UsedBytes(), heapBefore);
    }
    EXPECT_EQ(heap->UsedBytes(), heapBefore);
}

TEST_F(StackAllocatorTest, GrowingTheTopKeepsItsAddress)
{
    char* p = static_cast<char*>(stack.Allocate(100, 16));
    memset(p, 7, 100);
    EXPECT_EQ(stack.Reallocate(p, 1000, 16), p);
    EXPECT_EQ(stack.BlockSize(p), 1000u);
    EXPECT_EQ(stack.UsedBytes(), 1000u);

    // A block below the top moves, keeping its bytes.
    char* top = static_cast<char*>(stack.Allocate(10, 16));
    char* moved = static_cast<char*>(stack.Reallocate(p, 1200, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    EXPECT_EQ(moved[99], 7);
    EXPECT_EQ(stack.UsedBytes(), 1210u);
    stack.Deallocate(moved);
    stack.Deallocate(top);
    EXPECT_EQ(stack.UsedBytes(), 0u);
}

TEST_F(StackAllocatorTest, ReallocatingAnOverflowBlockRepairsTheChain)
{
    char* lower = static_cast<char*>(stack.Allocate(5000, 16)); // overflows
    char* upper = static_cast<char*>(stack.Allocate(100, 16));  // overflows too
    ASSERT_TRUE(lower && upper);
    memset(lower, 3, 5000);
    char* grown = static_cast<char*>(stack.Reallocate(lower, 50000, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    EXPECT_EQ(grown[4999], 3);
    EXPECT_TRUE(stack.Contains(grown));
    EXPECT_EQ(stack.UsedBytes(), 50100u);
    stack.Deallocate(upper);
    stack.Deallocate(grown);
    EXPECT_EQ(stack.UsedBytes(), 0u);
    EXPECT_FALSE(stack.Contains(grown));
}
