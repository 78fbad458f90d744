#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/WakeableSleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/fixtures/ConsoleCapture.h"
#include "tests/fixtures/LogCapture.h"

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

// As with the system's recursive mutex, another thread's unlock leaves the holder's count alone:
// after one of its own two unlocks the holder still holds the mutex.
TEST(MutexTest, AnUnlockByAnotherThreadLeavesTheHolderAlone)
{
#if ORVEX_TSAN
    GTEST_SKIP() << "the thread sanitizer reports the misuse itself";
#endif
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    bool isLocked = false;
    auto onOtherThread = [&](auto body) { std::thread(body).join(); };
    onOtherThread([&] { mutex.Unlock(); });
    mutex.Unlock();
    onOtherThread([&] { isLocked = mutex.IsLocked(); });
    EXPECT_TRUE(isLocked);
    mutex.Unlock();
    onOtherThread([&] { isLocked = mutex.IsLocked(); });
    EXPECT_FALSE(isLocked);
}

// Threads that take the mutex, again inside, and hold it across a yield, so that others find it
// held and sleep: every increment lands, and no sleeper is left unwoken (that would hang).
TEST(MutexTest, ContendedHoldersExcludeEachOtherAndAllWake)
{
    Mutex mutex;
    long counter = 0;
    const int kThreads = 4;
    const int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                Mutex::AutoLock outer(mutex);
                Mutex::AutoLock inner(mutex);
                const long seen = counter;
                if (i % 64 == 0)
                    std::this_thread::yield();
                counter = seen + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(long(kThreads) * kRounds, counter);
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_TRUE(mutex.TryLock());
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

// A sleep far longer than any test run ends only through a wake: one given while the sleeper
// sleeps, and one given before it sleeps (which must not be lost), each end one sleep.
TEST(WakeableSleepTest, AWakeEndsTheSleepInProgressOrTheNextOne)
{
    WakeableSleep sleep;
    sleep.Wake();
    sleep.Sleep(3600.0);

    std::atomic<int> stage{0};
    struct Shared
    {
        WakeableSleep* sleep;
        std::atomic<int>* stage;
    } shared{&sleep, &stage};
    Thread sleeper;
    sleeper.Run([](void* p) -> void* {
        Shared* s = static_cast<Shared*>(p);
        s->stage->store(1);
        s->sleep->Sleep(3600.0);
        s->stage->store(2);
        return nullptr;
    }, &shared);
    while (stage.load() == 0)
        Thread::Sleep(0.001);
    // Woken until it has ended: a wake given just before its sleep started counts as well.
    while (stage.load() != 2)
    {
        sleep.Wake();
        Thread::Sleep(0.001);
    }
    sleeper.WaitForExit();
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

TEST(ThreadTest, PriorityMapping)
{
    const struct
    {
        ThreadPriority priority;
        int expected;
    } cases[] = {{kBelowNormalPriority, 23}, {kNormalPriority, 31}, {kHighPriority, 47}, {kLowPriority, 15},
                 {static_cast<ThreadPriority>(3), 15}};
    for (const auto& c : cases)
        EXPECT_EQ(Thread::ComputeSchedulingPriority(c.priority, 31, 15, 47), c.expected) << c.priority;
}

TEST(ThreadTest, PriorityIsStoredUntilRunAppliesIt)
{
    Thread thread;
    thread.SetPriority(kLowPriority);
    EXPECT_EQ(thread.GetPriority(), kLowPriority);
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Run([](void*) -> void* { return nullptr; }, nullptr, 256 * 1024, 1));
    thread.WaitForExit();
    // Linux's default policy offers one priority, so the change applies without effect or error.
    EXPECT_EQ(thread.GetPriority(), kLowPriority);
    EXPECT_EQ(thread.GetProcessor(), 1);
}

TEST(ThreadTest, AFailedPriorityChangeStillStoresTheRequest)
{
    // Once the thread has moved itself to a real-time policy, its default priority (0, read
    // when it started) is out of range, so going back to normal fails.
    enum { kStarted, kGo, kMoved, kRefused, kDone };
    static std::atomic<int> state;
    state = kStarted;
    Thread thread;
    ASSERT_TRUE(thread.Run([](void*) -> void* {
        while (state != kGo)
            Thread::Sleep(0.001);
        sched_param param = {};
        param.sched_priority = 10;
        state = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0 ? kMoved : kRefused;
        while (state != kDone)
            Thread::Sleep(0.001);
        return nullptr;
    }, nullptr));
    state = kGo;
    while (state == kGo)
        Thread::Sleep(0.001);
    if (state == kRefused)
    {
        state = kDone;
        thread.WaitForExit();
        GTEST_SKIP() << "real-time scheduling is not permitted here";
    }
    thread.SetPriority(kHighPriority);
    {
        LogCapture log;
        thread.SetPriority(kNormalPriority);
        EXPECT_TRUE(log.Contains("pthread_setschedparam(m_Thread, policy, &param)")) << log.All();
    }
    EXPECT_EQ(kNormalPriority, thread.GetPriority());
    state = kDone;
    thread.WaitForExit();
}

TEST(ThreadTest, SleepDuration)
{
    const struct
    {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    } cases[] = {{1.5, 1, 500000000}, {0.0000004, 0, 0}, {0.25, 0, 250000000}, {2.0, 2, 0}, {-0.5, -1, 500000000}};
    for (const auto& c : cases)
    {
        const timespec d = Thread::SleepDuration(c.seconds);
        EXPECT_EQ(d.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(d.tv_nsec, c.nanoseconds) << c.seconds;
    }
}

TEST(ThreadTest, TimebaseConversion)
{
    EXPECT_EQ(TicksToNanoseconds(3, 125, 3), 125u);
    EXPECT_EQ(AbsoluteTimeToNanoseconds(12345), 12345u);
    const uint64_t before = GetAbsoluteTime();
    Thread::Sleep(0.002);
    EXPECT_GE(AbsoluteTimeToNanoseconds(GetAbsoluteTime() - before), 2000000u);
}

TEST(ThreadTest, FailedCreationLeavesThreadNotRunning)
{
    // Cap the address space just above what the process maps now, then ask for a 4 GB stack.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
    fclose(statm);
    rlimit capped = saved;
    capped.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t(1) << 30);
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < capped.rlim_cur)
        capped.rlim_cur = saved.rlim_cur;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);

    ConsoleCapture console;
    Thread thread;
    const bool started = thread.Run([](void*) -> void* { return nullptr; }, nullptr, 0xfff00000u);
    setrlimit(RLIMIT_AS, &saved);

    EXPECT_FALSE(started);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_NE(console.All().find("Failed to create a thread"), std::string::npos);
    thread.WaitForExit();
    EXPECT_EQ(console.All().find("Thread shouldn't be running anymore"), std::string::npos);
}

TEST(ThreadTest, DestroyingAnUnjoinedThreadIsReported)
{
#if ORVEX_TSAN
    GTEST_SKIP() << "leaves a thread unjoined on purpose, which the thread sanitizer reports";
#endif
    ConsoleCapture console;
    {
        Thread thread;
        thread.Run([](void*) -> void* { return nullptr; }, nullptr);
        // Once the running flag drops the thread no longer touches the object.
        while (thread.IsRunning())
            Thread::Sleep(0.001);
    }
    EXPECT_NE(console.All().find("***Thread was not cleaned up!***"), std::string::npos);
}

TEST(SemaphoreTest, WaitOnDestroyedSemaphoreFailsInsteadOfPassing)
{
    ConsoleCapture console;
    Semaphore semaphore;
    semaphore.Destroy();
    EXPECT_FALSE(semaphore.WaitForSignal());
    EXPECT_NE(console.All().find("Failed to wait on a semaphore (errno:"), std::string::npos);
    EXPECT_NE(console.All().find("Runtime/Threads/Semaphore"), std::string::npos);

    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal());
    EXPECT_TRUE(semaphore.WaitForSignal());
}
