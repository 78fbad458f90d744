#pragma once
// Small blocks freed on a thread wait in that thread's cache, by allocator (owner) and size
// class, for the next small allocation of the same allocator on the thread: most allocations
// then take no C library call, and none takes a lock. Classes are by the block's capacity, so a
// block is only handed out for a request that fits it.
//
// The cache holds as much as a level's objects need (an unload followed by a load of the same
// kind takes every block back), and gives blocks back to the C library with hysteresis: while
// the thread holds more than a small reserve, every so many misses release whole every list that
// served no allocation since the last such sweep. Memory held for one kind of block so goes
// back as soon as the thread's work asks for other sizes, in one go, so that the C library can
// merge the blocks again; the lists the work draws on stay.

#include "Runtime/Allocator/BlockLinks.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class SmallBlockCache
{
public:
    enum
    {
        kOwners = 8,
        kClassBytes = 16,
        kClassCount = 32,
        kMaxCapacity = kClassBytes * kClassCount,
    };
    // The most a thread keeps, and what it may keep without giving any back on a miss.
    static constexpr size_t kMaxCachedBytes = size_t(192) << 20;
    static constexpr size_t kReserveBytes = 256 * 1024;
    // Misses past the reserve between two sweeps of unused lists.
    static constexpr unsigned kMissesPerSweep = 64;

    // Gives a cached block back to the C library. The context is the owner's, null once the
    // owner is gone (the block is then only freed).
    typedef void (*ReleaseFunction)(void* user, void* context);

    // The request size rounded up to its class (sizes past the classes unchanged).
    static size_t RoundedSize(size_t size)
    {
        return size <= kMaxCapacity ? (size + kClassBytes - 1) & ~size_t(kClassBytes - 1) : size;
    }

    // An owner index, -1 when all are taken (the allocator then caches nothing).
    static int TakeOwner(ReleaseFunction release, void* context);
    // The owner goes: its blocks cached by this thread are released now, other threads' when
    // they end.
    static void DropOwner(int owner);

    // A cached block of this owner whose capacity is at least the rounded size, or null.
    static void* Take(int owner, size_t roundedSize)
    {
        Lists& lists = t_Lists;
        const size_t index = roundedSize / kClassBytes - 1;
        void*& head = lists.heads[owner][index];
        void* user = head;
        if (__builtin_expect(!user, 0))
            return Missed(lists);
        head = Next(user);
        lists.used[owner][index] = 1;
        // Blocks are cold by the time they are taken again, and the next one's link is only read
        // at the next take, which may follow at once: fetch the block after the next one now.
        __builtin_prefetch(Skip(user), 1);
        lists.cachedBytes -= roundedSize;
        return user;
    }

    // False when the block does not fit the cache; the caller frees it.
    static bool Keep(int owner, void* user, size_t capacity)
    {
        Lists& lists = t_Lists;
        capacity &= ~size_t(kClassBytes - 1);
        if (capacity < kClassBytes || capacity > kMaxCapacity || lists.ended ||
            lists.cachedBytes + capacity > kMaxCachedBytes || (!lists.registered && !Register(lists)))
            return false;
        void*& head = lists.heads[owner][capacity / kClassBytes - 1];
        SetNext(user, head, head ? Next(head) : nullptr);
        head = user;
        lists.cachedBytes += capacity;
        return true;
    }

    // Bytes the calling thread holds cached (for tests).
    static size_t CachedBytesOfThisThread() { return t_Lists.cachedBytes; }

private:
    // Plain data, so that the thread-local needs no guard; the thread-exit key gives it back.
    struct Lists
    {
        void* heads[kOwners][kClassCount];
        size_t cachedBytes;
        uint8_t used[kOwners][kClassCount];   // lists that served an allocation since the last sweep
        unsigned misses;
        bool registered;
        bool ended;
    };
    struct Owner
    {
        std::atomic<ReleaseFunction> release;
        std::atomic<void*> context;
    };

    // A cached block holds the next block of its list and the one after that.
    static void* Next(void* user) { return BlockLinks::Next(user); }
    static void* Skip(void* user) { return BlockLinks::Skip(user); }
    static void SetNext(void* user, void* next, void* skip) { BlockLinks::Set(user, next, skip); }

    // Always null: the caller allocates anew. Sweeps the unused lists now and then while the
    // thread holds more than its reserve.
    static void* Missed(Lists& lists);
    static void ReleaseList(int owner, int index, Lists& lists);
    static bool Register(Lists& lists);
    static void ReleaseAtThreadExit(void* value);

    static constinit thread_local Lists t_Lists;
    static Owner s_Owners[kOwners];
    static std::atomic<int> s_NextOwner;
};
