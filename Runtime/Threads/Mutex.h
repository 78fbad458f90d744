#pragma once
// Recursive mutex: the owning thread may lock again and must unlock as often.
//
// Taking and giving back a free mutex is inline and calls nothing: an owner check and one
// compare-exchange, as objects are made under one in bulk while a file loads. A contended lock
// waits on a futex. Under the thread sanitizer the system mutex stays, which it understands.

#include <pthread.h>

#if !ORVEX_TSAN
#include <atomic>
#include <cstdint>
#endif

void InitRecursiveMutex(pthread_mutex_t* mutex);

class Mutex
{
public:
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken.
    bool TryLock();
    // True when another thread holds the mutex; the caller's own holding counts as not locked.
    bool IsLocked();

private:
#if ORVEX_TSAN
    pthread_mutex_t m_Mutex;
#else
    enum : uint32_t
    {
        kFree = 0,
        kHeld = 1,
        kHeldWithWaiters = 2,
    };
    // The thread pointer tells live threads apart and is never 0.
    static uintptr_t ThisThread() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
    void TakeOwnership(uintptr_t self)
    {
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }
    void LockContended(uintptr_t self);
    void WakeWaiter();

    std::atomic<uint32_t> m_State{ kFree };
    // Written only by the owner (its tag on taking, 0 before giving back), so a thread reads its
    // own tag here only while it holds the mutex.
    std::atomic<uintptr_t> m_Owner{ 0 };
    uint32_t m_Depth = 0; // the owner's alone
#endif
};

#if !ORVEX_TSAN
inline Mutex::Mutex() = default;
inline Mutex::~Mutex() = default;

inline void Mutex::Lock()
{
    if (__builtin_expect(!TryLock(), 0))
        LockContended(ThisThread());
}

inline void Mutex::Unlock()
{
    // As the system's recursive mutex: an unlock by a thread that does not hold it does nothing.
    if (__builtin_expect(m_Owner.load(std::memory_order_relaxed) != ThisThread(), 0))
        return;
    if (--m_Depth != 0)
        return;
    m_Owner.store(0, std::memory_order_relaxed);
    if (__builtin_expect(m_State.exchange(kFree, std::memory_order_release) == kHeldWithWaiters, 0))
        WakeWaiter();
}

inline bool Mutex::TryLock()
{
    const uintptr_t self = ThisThread();
    if (m_Owner.load(std::memory_order_relaxed) == self)
    {
        ++m_Depth;
        return true;
    }
    uint32_t expected = kFree;
    if (!m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    TakeOwnership(self);
    return true;
}

inline bool Mutex::IsLocked()
{
    if (m_Owner.load(std::memory_order_relaxed) == ThisThread())
        return false;
    return m_State.load(std::memory_order_relaxed) != kFree;
}
#endif
