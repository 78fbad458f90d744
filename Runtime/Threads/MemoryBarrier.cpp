/*
 * Asks the Linux kernel once for a barrier across the process's threads, remembers the answer, and
 * otherwise falls back to the caller's own fence.
 */
#include "Runtime/Threads/MemoryBarrier.h"

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>

namespace
{
std::atomic<int> gProcessWideBarrier{0}; // 0 not tried, 1 enabled, -1 not available

#if defined(__linux__)
long Membarrier(int command) { return syscall(__NR_membarrier, command, 0, 0); }
#endif
}

bool EnableProcessWideBarrier()
{
    int state = gProcessWideBarrier.load(std::memory_order_acquire);
    if (state != 0)
        return state > 0;
#if defined(__linux__)
    const long supported = Membarrier(MEMBARRIER_CMD_QUERY);
    // A failed query returns -1, which has every bit set, so the sign is tested before the mask.
    // The kernel refuses the expedited command until the process has registered.
    const bool usable = supported > 0 && (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
                        Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
#else
    const bool usable = false;
#endif
    gProcessWideBarrier.store(usable ? 1 : -1, std::memory_order_release);
    return usable;
}

void ProcessWideBarrier()
{
#if defined(__linux__)
    if (gProcessWideBarrier.load(std::memory_order_acquire) > 0 && Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return;
#endif
    // Orders only the calling thread, so the frequent side then needs a full barrier too.
    FullMemoryBarrier();
}
