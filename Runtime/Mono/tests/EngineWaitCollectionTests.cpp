// Collections while attached threads wait in the engine's own waits: run by
// the runtime test processes under the engine's suspend policy and under
// those that only stop a thread at a safe point.
#include <gtest/gtest.h>

#include "Runtime/Mono/tests/WaitingThreads.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

TEST(EngineWaitCollection, CompletesWhileAttachedThreadsSleepWaitAndLock)
{
    Semaphore semaphore;
    Mutex mutex;
    mutex.Lock();
    WaitingThreads threads;
    threads.Start([](const std::atomic<bool>& released) {
        while (!released)
            Thread::Sleep(0.01);
    });
    threads.Start([&](const std::atomic<bool>&) { EXPECT_TRUE(semaphore.WaitForSignal()); });
    threads.Start([&](const std::atomic<bool>&) {
        mutex.Lock();
        mutex.Unlock();
    });

    WaitingThreads::CollectFully();
    WaitingThreads::CollectFully();

    semaphore.Signal();
    mutex.Unlock();
    threads.Join();
}
