#pragma once
// Counting semaphore, initial count 0.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Creating again starts over with a count of 0.
    void Create();
    void Destroy();
    void Signal();
    // Blocks until signalled; false when the wait failed (it did not consume a signal).
    bool WaitForSignal();
    bool IsCreated() const { return m_Created; }

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
