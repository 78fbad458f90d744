/*
 * Keeps the registry behind the per-thread counters: a list of live threads' shares and, per slot,
 * a total left by ended threads. A thread's first Add reaches AddFirst, which links its shares
 * into the list; once registered, it changes only its own share, without a lock. At thread exit
 * Unregister empties the shares into the totals or exit targets. One mutex guards list, totals and
 * targets, so Sum cannot count a share twice or lose it midway.
 */
#include "Runtime/Allocator/PerThreadCounts.h"

#include <pthread.h>

#include <atomic>

namespace
{
using PerThreadCounts::kSlots;

using PerThreadCounts::Shares;


pthread_mutex_t gRegistryMutex = PTHREAD_MUTEX_INITIALIZER;
Shares* gLiveShares = nullptr;
int64_t gEndedTotals[kSlots];
std::atomic<int64_t>* gExitTargets[kSlots];
std::atomic<int> gNextSlot{0};

struct RegistryLock
{
    RegistryLock() { pthread_mutex_lock(&gRegistryMutex); }
    ~RegistryLock() { pthread_mutex_unlock(&gRegistryMutex); }
};

// Under the registry lock.
void AddEnded(int slot, int64_t delta)
{
    if (gExitTargets[slot])
        gExitTargets[slot]->fetch_add(delta, std::memory_order_relaxed);
    else
        gEndedTotals[slot] += delta;
}

void Unregister(void* value)
{
    Shares& shares = *static_cast<Shares*>(value);
    RegistryLock lock;
    for (int slot = 0; slot < kSlots; ++slot)
        AddEnded(slot, shares.values[slot].exchange(0, std::memory_order_relaxed));
    if (shares.previous)
        shares.previous->next = shares.next;
    else
        gLiveShares = shares.next;
    if (shares.next)
        shares.next->previous = shares.previous;
    // Later Adds from this thread's other destructors now reach AddFirst, where ended keeps them
    // from relinking storage that is about to vanish.
    shares.registered = false;
    shares.ended = true;
}

bool Register(Shares& shares)
{
    static pthread_key_t key;
    static const bool made = pthread_key_create(&key, &Unregister) == 0;
    if (!made || pthread_setspecific(key, &shares) != 0)
        return false;
    RegistryLock lock;
    shares.next = gLiveShares;
    shares.previous = nullptr;
    if (gLiveShares)
        gLiveShares->previous = &shares;
    gLiveShares = &shares;
    shares.registered = true;
    return true;
}
} // namespace

// Constant-initialised, so that every access is a plain thread-local access.
constinit thread_local Shares PerThreadCounts::t_Shares;

int PerThreadCounts::TakeSlot(std::atomic<int64_t>* exitTarget)
{
    // The counter keeps rising after the last slot: with 64 slots, the 65th call gets 64 and
    // returns -1.
    int slot = gNextSlot.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kSlots)
        return -1;
    RegistryLock lock;
    gExitTargets[slot] = exitTarget;
    return slot;
}

void PerThreadCounts::ClearExitTarget(int slot)
{
    RegistryLock lock;
    // Ending threads add to the target under this lock, so none still uses it once this returns.
    gExitTargets[slot] = nullptr;
}

void PerThreadCounts::AddFirst(int slot, int64_t delta)
{
    Shares& shares = t_Shares;
    if (shares.ended || !Register(shares))
    {
        // The thread is ending (or could not be entered): straight to the ended totals.
        RegistryLock lock;
        AddEnded(slot, delta);
        return;
    }
    std::atomic<int64_t>& value = shares.values[slot];
    value.store(value.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// Shares already moved to an exit target are not included. Adds running meanwhile may be missed.
int64_t PerThreadCounts::Sum(int slot)
{
    RegistryLock lock;
    int64_t sum = gEndedTotals[slot];
    for (const Shares* shares = gLiveShares; shares; shares = shares->next)
        sum += shares->values[slot].load(std::memory_order_relaxed);
    return sum;
}
