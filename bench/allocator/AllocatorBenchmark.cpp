// Small-block allocation and release through the memory manager against plain malloc and free.
// Each run times both on the same pattern and reports manager time / malloc time as "ratio".
// The argument is the batch size, the blocks live at once: the C library's cost of finding and
// merging free blocks grows with the heap it keeps, which a batch of a thousand never shows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Sizes 16 to 256 bytes in a fixed, mixed order.
std::vector<size_t> SmallSizes(size_t count)
{
    std::vector<size_t> sizes(count);
    unsigned state = 12345;
    for (size_t& size : sizes)
    {
        state = state * 1103515245u + 12345u;
        size = 16 + (state >> 16) % 241;
    }
    return sizes;
}

template <class Allocate, class Release>
double TimeBatch(const std::vector<size_t>& sizes, std::vector<void*>& blocks, Allocate allocate, Release release)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < sizes.size(); ++i)
        blocks[i] = allocate(sizes[i]);
    benchmark::DoNotOptimize(blocks.data());
    for (size_t i = sizes.size(); i-- > 0;)
        release(blocks[i]);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CompareWithMalloc(benchmark::State& state, MemLabelId label)
{
    const std::vector<size_t> sizes = SmallSizes(size_t(state.range(0)));
    std::vector<void*> blocks(sizes.size());
    double managerSeconds = 0;
    double mallocSeconds = 0;
    for (auto _ : state)
    {
        const double manager = TimeBatch(
            sizes, blocks, [label](size_t size) { return AllocateWithLabel(size, label, __FILE__, __LINE__); },
            [label](void* p) { ReleaseWithLabel(p, label); });
        const double plain = TimeBatch(sizes, blocks, [](size_t size) { return malloc(size); }, [](void* p) { free(p); });
        managerSeconds += manager;
        mallocSeconds += plain;
        state.SetIterationTime(manager);
    }
    const double processed = double(state.iterations()) * double(sizes.size());
    state.SetItemsProcessed(int64_t(processed));
    state.counters["malloc_ns_per_block"] = mallocSeconds * 1e9 / processed;
    state.counters["manager_ns_per_block"] = managerSeconds * 1e9 / processed;
    state.counters["ratio"] = mallocSeconds > 0 ? managerSeconds / mallocSeconds : 0;
}

void BM_DefaultLabelVsMalloc(benchmark::State& state) { CompareWithMalloc(state, kMemDefault); }
void BM_NewDeleteLabelVsMalloc(benchmark::State& state) { CompareWithMalloc(state, kMemNewDelete); }

// Temporary labels on a thread with its own stack allocator, the way engine threads run.
void BM_TempLabelOnEngineThreadVsMalloc(benchmark::State& state)
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(Thread::kTempAllocatorSize * 4);
    CompareWithMalloc(state, kMemTempAlloc);
    manager.ThreadCleanup();
}
} // namespace

// Live blocks per batch: a frame's churn up to a large level's objects and their members.
#define ORVEX_LIVE_BLOCK_COUNTS ->Arg(1024)->Arg(16384)->Arg(131072)->Arg(400000)->Arg(1600000)
BENCHMARK(BM_DefaultLabelVsMalloc)->UseManualTime() ORVEX_LIVE_BLOCK_COUNTS;
BENCHMARK(BM_NewDeleteLabelVsMalloc)->UseManualTime() ORVEX_LIVE_BLOCK_COUNTS;
// Past a few thousand blocks the stack block is full and the rest overflow to the heap.
BENCHMARK(BM_TempLabelOnEngineThreadVsMalloc)->UseManualTime() ORVEX_LIVE_BLOCK_COUNTS;

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // The reference is the C library as it comes. The memory manager turns its fast bins off
    // (they suit this churn of small blocks, not mass unloads), which would slow plain malloc
    // here and flatter the ratio; the default label's small blocks come from its own cache.
    GetMemoryManager();
    mallopt(M_MXFAST, 64 * sizeof(size_t) / 4);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
