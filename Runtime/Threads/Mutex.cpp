#include "Runtime/Threads/Mutex.h"

#include "Runtime/Threads/BlockingWait.h"

#include <time.h>
#if !ORVEX_TSAN
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void InitRecursiveMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

#if ORVEX_TSAN
Mutex::Mutex() { InitRecursiveMutex(&m_Mutex); }

Mutex::~Mutex() { pthread_mutex_destroy(&m_Mutex); }

void Mutex::Lock()
{
    if (pthread_mutex_trylock(&m_Mutex) == 0)
        return;
    // Held elsewhere: the wait may last as long as the holder's work.
    BlockingWait wait;
    // The thread sanitizer holds a signal back while its thread waits for a lock, so the managed
    // runtime's collector, which signals every thread to stop, would wait for this one forever:
    // wait in short sleeps, which take the signal.
    while (pthread_mutex_trylock(&m_Mutex) != 0)
    {
        const timespec pause = { 0, 100 * 1000 };
        nanosleep(&pause, nullptr);
    }
}

void Mutex::Unlock() { pthread_mutex_unlock(&m_Mutex); }

bool Mutex::TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }

bool Mutex::IsLocked()
{
    if (pthread_mutex_trylock(&m_Mutex) != 0)
        return true;
    pthread_mutex_unlock(&m_Mutex);
    return false;
}
#else
void Mutex::LockContended(uintptr_t self)
{
    // A holder mostly gives back within a short section: look a little before sleeping.
    for (int spin = 0; spin < 100; ++spin)
    {
        uint32_t expected = kFree;
        if (m_State.load(std::memory_order_relaxed) == kFree &&
            m_State.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return TakeOwnership(self);
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // Held elsewhere: the wait may last as long as the holder's work. Whoever takes the mutex
    // from here marks it as waited for, so that its unlock wakes the next sleeper.
    BlockingWait wait;
    while (m_State.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
        syscall(SYS_futex, &m_State, FUTEX_WAIT_PRIVATE, kHeldWithWaiters, nullptr, nullptr, 0);
    TakeOwnership(self);
}

void Mutex::WakeWaiter() { syscall(SYS_futex, &m_State, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }
#endif
