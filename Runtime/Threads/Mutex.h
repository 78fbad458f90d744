#pragma once
// Recursive mutex: the owning thread may lock again and must unlock as often.

#include <pthread.h>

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
    pthread_mutex_t m_Mutex;
};
