#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(MutexTest, RecursiveWithTryLockAndIsLocked)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    // The holder itself does not see the mutex as locked.
    EXPECT_FALSE(mutex.IsLocked());

    struct Probe
    {
        Mutex* mutex;
        bool tryLock = true;
        bool isLocked = false;
    } probe{&mutex};
    Thread other;
    other.Run([](void* p) -> void* {
        Probe* probe = static_cast<Probe*>(p);
        probe->tryLock = probe->mutex->TryLock();
        probe->isLocked = probe->mutex->IsLocked();
        return nullptr;
    }, &probe);
    other.WaitForExit();
    EXPECT_FALSE(probe.tryLock);
    EXPECT_TRUE(probe.isLocked);
    mutex.Unlock();
    mutex.Unlock();
}

TEST(SemaphoreTest, SignalReleasesWaiter)
{
    Semaphore semaphore;
    std::atomic<int> stage{0};
    struct Shared
    {
        Semaphore* semaphore;
        std::atomic<int>* stage;
    } shared{&semaphore, &stage};
    Thread waiter;
    waiter.Run([](void* p) -> void* {
        Shared* s = static_cast<Shared*>(p);
        s->stage->store(1);
        const bool signalled = s->semaphore->WaitForSignal();
        s->stage->store(signalled ? 2 : 3);
        return nullptr;
    }, &shared);
    while (stage.load() == 0)
        Thread::Sleep(0.001);
    semaphore.Signal();
    waiter.WaitForExit();
    EXPECT_EQ(stage.load(), 2);
}

TEST(ThreadTest, RunAndWaitForExit)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    std::atomic<bool> sawQuit{false};
    struct Shared
    {
        Thread* thread;
        std::atomic<bool>* sawQuit;
    } shared{&thread, &sawQuit};
    ASSERT_TRUE(thread.Run([](void* p) -> void* {
        Shared* s = static_cast<Shared*>(p);
        while (!s->thread->IsQuitSignaled())
            Thread::Sleep(0.001);
        s->sawQuit->store(true);
        return nullptr;
    }, &shared));
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_TRUE(sawQuit.load());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, MainThreadIdentity)
{
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    bool onWorker = true;
    Thread thread;
    thread.Run([](void* p) -> void* {
        *static_cast<bool*>(p) = Thread::CurrentThreadIsMainThread();
        return nullptr;
    }, &onWorker);
    thread.WaitForExit();
    EXPECT_FALSE(onWorker);
}
