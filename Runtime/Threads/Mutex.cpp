#include "Runtime/Threads/Mutex.h"

#include "Runtime/Threads/BlockingWait.h"

#include <time.h>

void InitRecursiveMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::Mutex() { InitRecursiveMutex(&m_Mutex); }

Mutex::~Mutex() { pthread_mutex_destroy(&m_Mutex); }

void Mutex::Lock()
{
    if (pthread_mutex_trylock(&m_Mutex) == 0)
        return;
    // Held elsewhere: the wait may last as long as the holder's work.
    BlockingWait wait;
#if ORVEX_TSAN
    // The thread sanitizer holds a signal back while its thread waits for a lock, so the managed
    // runtime's collector, which signals every thread to stop, would wait for this one forever:
    // wait in short sleeps, which take the signal.
    while (pthread_mutex_trylock(&m_Mutex) != 0)
    {
        const timespec pause = { 0, 100 * 1000 };
        nanosleep(&pause, nullptr);
    }
#else
    pthread_mutex_lock(&m_Mutex);
#endif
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
