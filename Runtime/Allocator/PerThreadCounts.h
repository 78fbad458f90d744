#pragma once
// Counters that many threads change and few read: each thread adds to its own share with plain
// stores (no locked instruction, no shared cache line), and a reader sums the shares of every
// live thread plus what ended threads left. A counter is a slot; slots are never given back.
// A slot may name an exit target instead: an ending thread's share is then added to it.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace PerThreadCounts
{
enum { kSlots = 64 };

struct Shares
{
    // Written by the owner thread only; read by summing threads.
    std::atomic<int64_t> values[kSlots] = {};
    Shares* next = nullptr;
    Shares* previous = nullptr;
    bool registered = false;
    bool ended = false;
};
extern constinit thread_local Shares t_Shares;

// A fresh slot, -1 when all are taken (the caller then counts some other way).
int TakeSlot(std::atomic<int64_t>* exitTarget = nullptr);
// The target goes away: later shares of ending threads are kept apart as for any slot.
void ClearExitTarget(int slot);
void AddFirst(int slot, int64_t delta);
int64_t Sum(int slot);

// The calling thread's own share (0 before its first Add and after it ended).
inline int64_t Local(int slot) { return t_Shares.values[slot].load(std::memory_order_relaxed); }

// The calling thread's shares, null until its first Add has entered it (and after it ended).
inline std::atomic<int64_t>* LocalShares()
{
    Shares& shares = t_Shares;
    return __builtin_expect(shares.registered, 1) ? shares.values : nullptr;
}

// A change of one of the calling thread's own shares (from LocalShares).
__attribute__((always_inline)) inline void AddTo(std::atomic<int64_t>& share, int64_t delta)
{
    share.store(share.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

inline void Add(int slot, int64_t delta)
{
    Shares& shares = t_Shares;
    if (__builtin_expect(!shares.registered, 0))
        return AddFirst(slot, delta);
    AddTo(shares.values[slot], delta);
}
}
