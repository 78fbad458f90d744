#pragma once
// The engine's own pages for small blocks, by size class: one address range reserved at the
// first use and handed out in chunks, each chunk carved into blocks of one class. A freed block
// goes to the freeing thread's lists of its class and serves that thread's next block of the
// class; a thread passes whole batches to and from the shared lists of the class (one lock per
// batch). So freeing a small block never makes the C library search or merge its free chunks,
// whose cost grows with the blocks it holds. Pages stay with their class once carved.

#include "Runtime/Allocator/BlockLinks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class SmallBlockPages
{
public:
    enum
    {
        kClassBytes = 16,
        kClassCount = 32,
        kMaxCapacity = kClassBytes * kClassCount,
        kChunkBytes = 1 << 18,
        // Bytes a thread passes to and from the shared lists at once.
        kBatchBytes = 8 * 1024,
    };
    // Address space only: a chunk takes memory when it is carved, and its pages when first touched.
    static constexpr size_t kReservedBytes = size_t(16) << 30;

    // A block of the capacity (a multiple of kClassBytes up to kMaxCapacity), aligned to 16
    // bytes; null when the reserved range is used up (the caller takes the C library's).
    static void* Allocate(size_t capacity);
    // A block of Allocate: back to the calling thread's lists of its class.
    static void Free(void* block);

    static bool Owns(const void* p)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return a - s_Begin.load(std::memory_order_relaxed) < s_Bytes.load(std::memory_order_relaxed);
    }
    // Where an address the pages own lies in the reserved range.
    static size_t OffsetOf(const void* p) { return reinterpret_cast<uintptr_t>(p) - s_Begin.load(std::memory_order_relaxed); }
    // The capacity of a block of these pages.
    static size_t CapacityOf(const void* p)
    {
        const uintptr_t chunk = (reinterpret_cast<uintptr_t>(p) - s_Begin.load(std::memory_order_relaxed)) / kChunkBytes;
        return (size_t(s_ChunkClass[chunk]) + 1) * kClassBytes;
    }

private:
    struct Magazine
    {
        void* head;    // freed blocks to hand out
        void* full;    // a whole batch kept back, handed out when head runs dry
        char* run;     // fresh blocks, handed out in address order once the lists are empty:
        char* runEnd;  // untouched until then
        uint32_t count;
    };
    // Plain data, so that the thread-local needs no guard; the thread-exit key gives it back.
    struct ThreadLists
    {
        Magazine classes[kClassCount];
        bool registered;
        bool ended;
    };

    // A table, so that a free divides nothing.
    static constexpr std::array<uint16_t, kClassCount> kBatchBlocks = [] {
        std::array<uint16_t, kClassCount> blocks{};
        for (int index = 0; index < kClassCount; ++index)
            blocks[index] = uint16_t(kBatchBytes / ((index + 1) * kClassBytes));
        return blocks;
    }();
    static uint32_t BatchBlocks(int index) { return kBatchBlocks[index]; }
    // A listed block holds the block after its next one too: fetched two ahead, a block no longer
    // cached is there by the time the list reaches it.
    static void* Next(void* block) { return BlockLinks::Next(block); }
    static void* Skip(void* block) { return BlockLinks::Skip(block); }
    static void SetNext(void* block, void* next, void* skip) { BlockLinks::Set(block, next, skip); }

    static bool Refill(Magazine& magazine, int index);
    static void* TakeOne(int index);
    // A batch of freed blocks (runEnd null), else a run of fresh ones up to runEnd; null when the
    // reserved range is used up.
    static void* TakeBatch(int index, char*& runEnd);
    static void GiveRun(int index, char* run, char* runEnd);
    static void GiveBatch(int index, void* head);
    static char* TakeChunk(int index);
    static bool Reserve();
    static void Register(ThreadLists& lists);
    static void ReleaseAtThreadExit(void* value);

    static constinit thread_local ThreadLists t_Lists;
    static std::atomic<uintptr_t> s_Begin;
    static std::atomic<uintptr_t> s_Bytes;
    static uint8_t s_ChunkClass[];
};
