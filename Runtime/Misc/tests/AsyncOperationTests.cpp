/*
 * Checks the reference count and the completion callbacks of an asynchronous operation through a
 * subclass that reports its own destruction. Each test puts a set of counters on its stack; the
 * operation's destructor and the two callbacks add to it, so the test can read what ran and how
 * often, even after the operation is gone. An operation is made with new and deleted by its last
 * Release, which must come before the counters go out of scope.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/tests/MiscTestObjects.h"

namespace
{
struct Counters
{
    int destroyed = 0;
    int completed = 0;
    int cleanedUp = 0;
    Object* completedWith = nullptr;
};

class CountingOperation : public AsyncOperation
{
public:
    explicit CountingOperation(Counters& counters) : m_Counters(counters) {}
    ~CountingOperation() override { m_Counters.destroyed++; }
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.0f; }

private:
    // A reference and not a copy, so the destructor's count can still be read once the operation
    // is gone.
    Counters& m_Counters;
};

void Complete(Object* object, void* userData)
{
    Counters* counters = static_cast<Counters*>(userData);
    counters->completed++;
    counters->completedWith = object;
}

void Cleanup(void* userData)
{
    static_cast<Counters*>(userData)->cleanedUp++;
}
}

TEST(AsyncOperation, CreatorHoldsTheOnlyReferenceAndTheLastReleaseDeletes)
{
    Counters counters;
    CountingOperation* operation = new CountingOperation(counters);
    EXPECT_EQ(1, operation->GetRetainCount());
    // The count goes 1, 2, 1 here, so this first Release must leave the object alive.
    operation->Retain();
    operation->Release();
    EXPECT_EQ(0, counters.destroyed);
    EXPECT_EQ(1, operation->GetRetainCount());
    operation->Release();
    EXPECT_EQ(1, counters.destroyed);
}

TEST(AsyncOperation, BasePriorityIsZeroAndIgnoresChanges)
{
    Counters counters;
    CountingOperation* operation = new CountingOperation(counters);
    operation->SetPriority(7);
    EXPECT_EQ(0, operation->GetPriority());
    operation->Release();
}

TEST(AsyncOperation, CompletionCallsTheWaiterWithItsLiveObjectOnce)
{
    MiscTestEnvironment::Ensure();
    Counters counters;
    CountingOperation* operation = new CountingOperation(counters);
    TestAsset* waiter = TestAsset::CreateLive();
    operation->SetCallbacks(&Complete, waiter, &counters, &Cleanup);
    EXPECT_TRUE(operation->HasCompletionCallback());

    operation->InvokeCompletion();
    // The first call uses up the callbacks; the second call and the cancellation must find nothing
    // left to run, which keeps both counts at 1.
    operation->InvokeCompletion();
    operation->CancelCompletion();

    EXPECT_EQ(1, counters.completed);
    EXPECT_EQ(waiter, counters.completedWith);
    EXPECT_EQ(1, counters.cleanedUp);
    EXPECT_FALSE(operation->HasCompletionCallback());
    operation->Release();
    DestroyOneObject(waiter);
}

TEST(AsyncOperation, DestroyedWaiterObjectGetsOnlyTheCleanup)
{
    MiscTestEnvironment::Ensure();
    Counters counters;
    CountingOperation* operation = new CountingOperation(counters);
    TestAsset* waiter = TestAsset::CreateLive();
    operation->SetCallbacks(&Complete, waiter, &counters, &Cleanup);
    // The waiter dies before the completion: Complete must not run, but the user data still has to
    // get its one cleanup.
    DestroyOneObject(waiter);

    operation->InvokeCompletion();
    operation->InvokeCompletion();

    EXPECT_EQ(0, counters.completed);
    EXPECT_EQ(1, counters.cleanedUp);
    operation->Release();
}

TEST(AsyncOperation, CancellationRunsOnlyTheCleanupAndEndsTheWaiter)
{
    Counters counters;
    CountingOperation* operation = new CountingOperation(counters);
    // Cancelling before any callback is set must do nothing.
    operation->CancelCompletion();
    EXPECT_EQ(0, counters.cleanedUp);

    operation->SetCallbacks(&Complete, nullptr, &counters, &Cleanup);
    operation->CancelCompletion();
    operation->InvokeCompletion();
    EXPECT_EQ(0, counters.completed);
    EXPECT_EQ(1, counters.cleanedUp);

    // Detaching a waiter with nulls calls nothing.
    operation->SetCallbacks(&Complete, nullptr, &counters, &Cleanup);
    operation->SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    operation->InvokeCompletion();
    EXPECT_EQ(1, counters.cleanedUp);
    operation->Release();
}

TEST(AsyncOperation, HoldersOnManyThreadsReleaseExactlyOnce)
{
    Counters counters;
    CountingOperation* operation = new CountingOperation(counters);
    const int kThreads = 4;
    const int kRounds = 2000;
    // One reference per thread, taken before the threads start: the count is 1 + 4 = 5. The 2000
    // pairs in a thread cancel out and its final Release gives back one, so 5 - 4 = 1 is left
    // after the joins, the creator's own.
    for (int i = 0; i < kThreads; i++)
        operation->Retain();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
    {
        threads.emplace_back([operation] {
            for (int i = 0; i < kRounds; i++)
            {
                operation->Retain();
                operation->Release();
            }
            operation->Release();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, counters.destroyed);
    operation->Release();
    EXPECT_EQ(1, counters.destroyed);
}
