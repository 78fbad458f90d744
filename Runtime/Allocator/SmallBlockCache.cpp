/*
 * Slow side of a per-thread cache of freed blocks: owner slots, release of lists, sweeps and the
 * thread-exit hook. A take from an empty list comes to Missed, a thread's first kept block goes
 * through Register, and ReleaseList hands cached blocks to their owner's callback. The lists are
 * thread-local; threads share the owner table through atomics.
 */
#include "Runtime/Allocator/SmallBlockCache.h"

#include <pthread.h>

constinit thread_local SmallBlockCache::Lists SmallBlockCache::t_Lists{};
SmallBlockCache::Owner SmallBlockCache::s_Owners[kOwners];
std::atomic<int> SmallBlockCache::s_NextOwner{0};

int SmallBlockCache::TakeOwner(ReleaseFunction release, void* context)
{
    // The counter never goes down, so a dropped owner's index is not given out again while other
    // threads still cache blocks under it.
    const int owner = s_NextOwner.fetch_add(1, std::memory_order_relaxed);
    if (owner >= kOwners)
        return -1;
    s_Owners[owner].context.store(context, std::memory_order_relaxed);
    s_Owners[owner].release.store(release, std::memory_order_release);
    return owner;
}

void SmallBlockCache::DropOwner(int owner)
{
    Lists& lists = t_Lists;
    for (int index = 0; index < kClassCount; ++index)
        ReleaseList(owner, index, lists);
    // Cleared after this thread's blocks went back with the live context; lists released later by
    // other threads pass null.
    s_Owners[owner].context.store(nullptr, std::memory_order_release);
}

void SmallBlockCache::ReleaseList(int owner, int index, Lists& lists)
{
    void*& head = lists.heads[owner][index];
    if (!head)
        return;
    const ReleaseFunction release = s_Owners[owner].release.load(std::memory_order_acquire);
    void* context = s_Owners[owner].context.load(std::memory_order_acquire);
    const size_t capacity = size_t(index + 1) * kClassBytes;
    while (head)
    {
        void* user = head;
        // The link lies inside the block, so it is read before the release.
        head = Next(user);
        lists.cachedBytes -= capacity;
        release(user, context);
    }
}

void* SmallBlockCache::Missed(Lists& lists)
{
    if (lists.cachedBytes <= kReserveBytes || ++lists.misses < kMissesPerSweep)
        return nullptr;
    lists.misses = 0;
    for (int owner = 0; owner < kOwners; ++owner)
        for (int index = 0; index < kClassCount; ++index)
        {
            if (!lists.used[owner][index])
                ReleaseList(owner, index, lists);
            lists.used[owner][index] = 0;
        }
    return nullptr;
}

bool SmallBlockCache::Register(Lists& lists)
{
    static pthread_key_t key;
    static const bool made = pthread_key_create(&key, &ReleaseAtThreadExit) == 0;
    lists.registered = made && pthread_setspecific(key, &lists) == 0;
    return lists.registered;
}

// Later frees of the ending thread go straight to the C library.
void SmallBlockCache::ReleaseAtThreadExit(void* value)
{
    Lists& lists = *static_cast<Lists*>(value);
    // Set before the lists are emptied, so that Keep refuses blocks from here on and no list fills
    // again.
    lists.ended = true;
    for (int owner = 0; owner < kOwners; ++owner)
        for (int index = 0; index < kClassCount; ++index)
            ReleaseList(owner, index, lists);
}
