#include "Runtime/Allocator/SmallBlockPages.h"

#include <algorithm>
#include <mutex>

#include <pthread.h>
#include <sys/mman.h>

namespace
{
constexpr size_t kReservedBytes = SmallBlockPages::kReservedBytes;
constexpr size_t kChunkCount = kReservedBytes / SmallBlockPages::kChunkBytes;

// The shared lists of one class: whole batches, each linked through its blocks' first words and
// to the next batch through its first block's second word (its skip link, which is then only a
// wrong hint); runs of fresh blocks; and the part of the class's current chunk not yet carved.
struct SharedClass
{
    std::mutex mutex;
    void* batches = nullptr;
    void* runs = nullptr;   // fresh runs that ended threads gave up
    char* carve = nullptr;
    char* carveEnd = nullptr;
};
SharedClass gShared[SmallBlockPages::kClassCount];
std::atomic<size_t> gNextChunk{0};

// A batch's first block links to the next batch in place of its skip link.
void* NextBatch(void* head) { return BlockLinks::Skip(head); }
void SetNextBatch(void* head, void* next) { BlockLinks::SetWord(head, 1, next); }
} // namespace

constinit thread_local SmallBlockPages::ThreadLists SmallBlockPages::t_Lists{};
std::atomic<uintptr_t> SmallBlockPages::s_Begin{0};
std::atomic<uintptr_t> SmallBlockPages::s_Bytes{0};
uint8_t SmallBlockPages::s_ChunkClass[kChunkCount];

bool SmallBlockPages::Reserve()
{
    static const bool reserved = [] {
        void* range = mmap(nullptr, kReservedBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED)
            return false;
        s_Begin.store(reinterpret_cast<uintptr_t>(range), std::memory_order_relaxed);
        s_Bytes.store(kReservedBytes, std::memory_order_release);
        return true;
    }();
    return reserved;
}

char* SmallBlockPages::TakeChunk(int index)
{
    if (!Reserve())
        return nullptr;
    const size_t chunk = gNextChunk.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= kChunkCount)
        return nullptr;
    char* start = reinterpret_cast<char*>(s_Begin.load(std::memory_order_relaxed)) + chunk * kChunkBytes;
    if (mprotect(start, kChunkBytes, PROT_READ | PROT_WRITE) != 0)
        return nullptr;
    s_ChunkClass[chunk] = static_cast<uint8_t>(index);
    return start;
}

void* SmallBlockPages::TakeBatch(int index, char*& runEnd)
{
    SharedClass& shared = gShared[index];
    std::lock_guard<std::mutex> lock(shared.mutex);
    runEnd = nullptr;
    if (void* batch = shared.batches)
    {
        shared.batches = NextBatch(batch);
        return batch;
    }
    if (void* run = shared.runs)
    {
        runEnd = static_cast<char*>(Next(run));
        shared.runs = Skip(run);
        return run;
    }
    const size_t capacity = size_t(index + 1) * kClassBytes;
    if (size_t(shared.carveEnd - shared.carve) < capacity)
    {
        char* chunk = TakeChunk(index);
        if (!chunk)
            return nullptr;
        shared.carve = chunk;
        shared.carveEnd = chunk + kChunkBytes / capacity * capacity;
    }
    // The chunk's tail makes a shorter run.
    const size_t blocks = std::min<size_t>(BatchBlocks(index), size_t(shared.carveEnd - shared.carve) / capacity);
    char* run = shared.carve;
    shared.carve += blocks * capacity;
    runEnd = shared.carve;
    return run;
}

// A run a thread gives up: its end and the next such run are kept in its first block.
void SmallBlockPages::GiveRun(int index, char* run, char* runEnd)
{
    if (run >= runEnd)
        return;
    SharedClass& shared = gShared[index];
    std::lock_guard<std::mutex> lock(shared.mutex);
    SetNext(run, runEnd, shared.runs);
    shared.runs = run;
}

void SmallBlockPages::GiveBatch(int index, void* head)
{
    SharedClass& shared = gShared[index];
    std::lock_guard<std::mutex> lock(shared.mutex);
    SetNextBatch(head, shared.batches);
    shared.batches = head;
}

// For a thread that keeps no lists: one block of a shared batch, the rest back.
void* SmallBlockPages::TakeOne(int index)
{
    char* runEnd;
    void* block = TakeBatch(index, runEnd);
    if (!block)
        return nullptr;
    if (runEnd)
        GiveRun(index, static_cast<char*>(block) + size_t(index + 1) * kClassBytes, runEnd);
    else if (void* rest = Next(block))
        GiveBatch(index, rest);
    return block;
}

bool SmallBlockPages::Refill(Magazine& magazine, int index)
{
    if (magazine.full)
    {
        magazine.head = magazine.full;
        magazine.full = nullptr;
    }
    else
    {
        char* runEnd;
        void* taken = TakeBatch(index, runEnd);
        if (!taken)
            return false;
        if (runEnd)
        {
            magazine.run = static_cast<char*>(taken);
            magazine.runEnd = runEnd;
            return true;
        }
        magazine.head = taken;
    }
    // A batch from the shared lists may be short; counting it whole only passes it on sooner.
    magazine.count = BatchBlocks(index);
    return true;
}

void* SmallBlockPages::Allocate(size_t capacity)
{
    const int index = int(capacity / kClassBytes) - 1;
    ThreadLists& lists = t_Lists;
    Magazine& magazine = lists.classes[index];
    if (__builtin_expect(!magazine.head, 0))
    {
        if (magazine.run == magazine.runEnd)
        {
            if (!lists.registered && !lists.ended)
                Register(lists);
            if (__builtin_expect(lists.ended || !lists.registered, 0))
                return TakeOne(index);
            if (!Refill(magazine, index))
                return nullptr;
        }
        if (!magazine.head)
        {
            char* fresh = magazine.run;
            magazine.run += capacity;
            return fresh;
        }
    }
    void* block = magazine.head;
    magazine.head = Next(block);
    __builtin_prefetch(Skip(block), 1);
    --magazine.count;
    return block;
}

void SmallBlockPages::Free(void* block)
{
    const int index = int(CapacityOf(block) / kClassBytes) - 1;
    ThreadLists& lists = t_Lists;
    if (__builtin_expect(!lists.registered, 0) && !lists.ended)
        Register(lists);
    if (__builtin_expect(lists.ended || !lists.registered, 0))
    {
        // A thread that ends (or cannot be told when it does) keeps nothing.
        SetNext(block, nullptr, nullptr);
        return GiveBatch(index, block);
    }
    Magazine& magazine = lists.classes[index];
    SetNext(block, magazine.head, magazine.head ? Next(magazine.head) : nullptr);
    magazine.head = block;
    if (++magazine.count < 2 * BatchBlocks(index))
        return;
    // Two batches' worth: one stays back, the older one goes to the other threads.
    if (magazine.full)
        GiveBatch(index, magazine.full);
    magazine.full = magazine.head;
    magazine.head = nullptr;
    magazine.count = 0;
}

void SmallBlockPages::Register(ThreadLists& lists)
{
    static pthread_key_t key;
    static const bool made = pthread_key_create(&key, &ReleaseAtThreadExit) == 0;
    lists.registered = made && pthread_setspecific(key, &lists) == 0;
}

void SmallBlockPages::ReleaseAtThreadExit(void* value)
{
    ThreadLists& lists = *static_cast<ThreadLists*>(value);
    lists.ended = true;
    for (int index = 0; index < kClassCount; ++index)
    {
        Magazine& magazine = lists.classes[index];
        // Freed blocks are taken again before the untouched run.
        GiveRun(index, magazine.run, magazine.runEnd);
        if (magazine.head)
            GiveBatch(index, magazine.head);
        if (magazine.full)
            GiveBatch(index, magazine.full);
        magazine = Magazine{};
    }
}
