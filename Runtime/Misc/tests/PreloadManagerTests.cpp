/*
 * Tests the scheduling of PreloadManager with operations that load nothing and only record what
 * happens to them. The loading thread performs an operation, the main thread integrates and
 * completes it in its steps, and both write to one locked EventLog whose order the tests compare.
 * Gates and flags on the operations let a test hold the loading thread at a known point, so the
 * checks between two steps do not depend on timing. A log is declared before its manager, because
 * operations write to it up to their deletion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
// What the operations did, in order, from either thread.
class EventLog
{
public:
    void Add(const std::string& event)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Events.push_back(event);
    }
    // Returns a copy made under the lock, so a test can search it while the loading thread goes on
    // adding events.
    std::vector<std::string> Get()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Events;
    }

private:
    Mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// An operation whose life can be read from the log. Without a main-thread part, Perform finishes
// it; with one, Perform leaves it parked and IntegrateMainThread finishes it.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(EventLog& log, const std::string& name, int priority, bool mainThreadPart = false)
        : m_Log(log), m_Name(name), m_MainThreadPart(mainThreadPart)
    {
        SetPriority(priority);
        SetCallbacks(&Complete, nullptr, this, &Cleanup);
    }
    ~RecordingOperation() override { m_Log.Add("delete " + m_Name); }

    void Perform() override
    {
        m_Log.Add("perform " + m_Name);
        // Set before the gate is looked at, so a test that has seen this flag knows the loading
        // thread is inside Perform and stays there while the gate is closed.
        performed.store(true);
        // A gated operation holds the loading thread until the test opens it.
        while (gated.load())
            Thread::Sleep(0.001);
        if (!m_MainThreadPart)
            Finish();
    }
    void IntegrateMainThread() override
    {
        m_Log.Add("integrate " + m_Name);
        Finish();
    }
    bool NeedsMainThreadIntegration() override { return m_MainThreadPart; }

    // Atomic because the test writes the gate and reads the flag while the loading thread does the
    // opposite.
    std::atomic<bool> performed{false};
    std::atomic<bool> gated{false};

private:
    // Progress goes first: a test that sees the operation done must also find its progress at 1.
    void Finish()
    {
        SetProgress(1.0f);
        MarkDone();
    }
    static void Complete(Object*, void*) {}
    // Without a result object only the clean-up runs: it marks the completion.
    static void Cleanup(void* self)
    {
        // The same callback runs for finished and for dropped operations, and the done flag tells
        // them apart.
        RecordingOperation* operation = static_cast<RecordingOperation*>(self);
        operation->m_Log.Add((operation->IsDone() ? "complete " : "cancel ") + operation->m_Name);
    }

    EventLog& m_Log;
    std::string m_Name;
    bool m_MainThreadPart;
};

// Gives up the creation reference, so the loader alone keeps the operation alive. A test that uses
// the returned pointer after stepping must call Retain first, before the loading thread starts.
RecordingOperation* Queue(PreloadManager& manager, EventLog& log, const char* name, int priority, bool mainThreadPart = false)
{
    RecordingOperation* operation = new RecordingOperation(log, name, priority, mainThreadPart);
    manager.AddToQueue(operation);
    operation->Release();
    return operation;
}

// Waits without a time limit, so the flag has to be one that the loading thread is certain to set.
void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag.load())
        Thread::Sleep(0.001);
}

std::vector<std::string> Performed(const std::vector<std::string>& events)
{
    std::vector<std::string> result;
    for (const std::string& event : events)
    {
        // The prefix "perform " is 8 characters long, so "perform c" yields "c".
        if (event.compare(0, 8, "perform ") == 0)
            result.push_back(event.substr(8));
    }
    return result;
}
}

TEST(PreloadManager, RunsTheHighestPriorityFirstAndEqualsInQueueOrder)
{
    EventLog log;
    PreloadManager manager;
    // All five are in the queue before anything runs. The expected order depends on this, as "a"
    // could otherwise run before "c" was added.
    Queue(manager, log, "a", 0);
    Queue(manager, log, "b", 0);
    Queue(manager, log, "c", 5);
    Queue(manager, log, "d", 0);
    Queue(manager, log, "e", 5);
    manager.WaitForAllOperations();
    // The wait alone is not enough for the log: the step gives the finished operations their
    // completion.
    manager.UpdatePreloadingSingleStep();

    EXPECT_EQ((std::vector<std::string>{ "c", "e", "a", "b", "d" }), Performed(log.Get()));
    manager.Stop();
    std::vector<std::string> events = log.Get();
    // Every operation completed on the main thread and was deleted by the loader's release.
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "complete a"));
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "delete d"));
}

// The budget is chosen by value and does not grow steadily: 3, -1 and 9 are not known values and
// get the 4 ms of priority 1.
TEST(PreloadManager, IntegrationBudgetFollowsThePriorityValue)
{
    struct Case { int priority; float seconds; };
    const Case cases[] = { { 0, 0.002f }, { 1, 0.004f }, { 2, 0.010f }, { 4, 0.050f }, { 3, 0.004f }, { -1, 0.004f }, { 9, 0.004f } };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.seconds, PreloadManager::IntegrationBudgetForPriority(c.priority)) << c.priority;
}

TEST(PreloadManager, StartingTheThreadResetsThePriorityToBelowNormal)
{
    EventLog log;
    PreloadManager manager;
    // A priority set before the thread runs is lost when the first step starts it, so callers have
    // to set theirs afterwards.
    manager.SetThreadPriority(4);
    EXPECT_EQ(4, manager.GetThreadPriority());
    Queue(manager, log, "a", 0);
    manager.UpdatePreloadingSingleStep();
    EXPECT_EQ(1, manager.GetThreadPriority());
    manager.SetThreadPriority(0);
    EXPECT_EQ(0, manager.GetThreadPriority());
    manager.Stop();
}

TEST(PreloadManager, ParkedOperationKeepsLoadingUntilItsMainThreadPartRan)
{
    EventLog log;
    PreloadManager manager;
    RecordingOperation* parked = Queue(manager, log, "level", 0, true);
    parked->Retain();
    // The gate is closed before the first step, because that step starts the thread and Perform
    // could otherwise run straight through.
    parked->gated.store(true);
    manager.UpdatePreloadingSingleStep();
    WaitFor(parked->performed);

    // The queue is empty, but the loading thread still holds the operation.
    EXPECT_TRUE(manager.IsLoading());
    parked->gated.store(false);
    while (!parked->IsDone())
    {
        // This holds in every round, since only the step below can finish the operation and it
        // runs on this same thread.
        EXPECT_TRUE(manager.IsLoading());
        manager.UpdatePreloadingSingleStep();
        Thread::Sleep(0.001);
    }
    EXPECT_FLOAT_EQ(1.0f, parked->GetProgress());
    // Even after the main-thread part, the loading thread needs a moment to wake up and let go of
    // the operation.
    while (manager.IsLoading())
        Thread::Sleep(0.001);
    manager.UpdatePreloadingSingleStep();

    std::vector<std::string> expected = { "perform level", "integrate level", "complete level" };
    EXPECT_EQ(expected, log.Get());
    parked->Release();
    manager.Stop();
}

TEST(PreloadManager, AFailedHandOverWaitStillHoldsTheLoadingThreadUntilTheMainThreadPartRan)
{
    EventLog log;
    PreloadManager manager;
    LogCapture errors;
    // With the semaphore gone, the loading thread's wait for the main thread fails at once. The
    // hand-over must then be held back by other means.
    manager.GetIntegrationSemaphore().Destroy();
    RecordingOperation* level = Queue(manager, log, "level", 1, true);
    RecordingOperation* next = Queue(manager, log, "next", 0);
    level->Retain();
    next->Retain();
    // The level parks only after this first step's main-thread part has run, so that part cannot
    // integrate it and legitimately let "next" start.
    level->gated.store(true);
    manager.UpdatePreloadingSingleStep();
    WaitFor(level->performed);
    level->gated.store(false);
    // Gives a loading thread that runs ahead up to 100 ms, 50 rounds of 2 ms, to show itself. No
    // step is made meanwhile, so "level" cannot have been integrated.
    for (int i = 0; i < 50 && !next->performed.load(); ++i)
        Thread::Sleep(0.002);
    EXPECT_FALSE(next->performed.load()) << "the loading thread ran ahead of the main thread";

    while (!next->IsDone() || manager.IsLoading())
    {
        manager.UpdatePreloadingSingleStep();
        Thread::Sleep(0.001);
    }
    manager.UpdatePreloadingSingleStep();
    std::vector<std::string> events = log.Get();
    // An event that never happened gets the position one past the end. The second check below
    // therefore proves that "next" ran at all.
    auto at = [&](const char* event) { return std::find(events.begin(), events.end(), event) - events.begin(); };
    EXPECT_LT(at("integrate level"), at("perform next"));
    EXPECT_LT(at("perform next"), (long)events.size());
    EXPECT_TRUE(errors.Contains("Failed to wait on a semaphore"));
    level->Release();
    next->Release();
    manager.Stop();
}

TEST(PreloadManager, FinishedOperationIsNotLoadingBeforeItsCompletion)
{
    EventLog log;
    PreloadManager manager;
    RecordingOperation* operation = Queue(manager, log, "unload", 0);
    operation->Retain();
    operation->gated.store(true);
    manager.UpdatePreloadingSingleStep();
    WaitFor(operation->performed);
    operation->gated.store(false);

    // No step is needed for this loop to end: an operation without a main-thread part is finished
    // by the loading thread alone. Only its completion waits for the next step.
    while (manager.IsLoading())
        Thread::Sleep(0.001);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ((std::vector<std::string>{ "perform unload" }), log.Get());

    manager.UpdatePreloadingSingleStep();
    EXPECT_EQ((std::vector<std::string>{ "perform unload", "complete unload" }), log.Get());
    operation->Release();
    manager.Stop();
}

TEST(PreloadManager, StopFinishesTheRunningOperationAndCancelsTheQueueInOrder)
{
    EventLog log;
    PreloadManager manager;
    RecordingOperation* first = Queue(manager, log, "first", 0, true);
    first->Retain();
    first->gated.store(true);
    manager.UpdatePreloadingSingleStep();
    WaitFor(first->performed);
    Queue(manager, log, "x", 0);
    Queue(manager, log, "y", 0);
    Queue(manager, log, "z", 0);
    // Parks for its main-thread part, which only a step can run.
    first->gated.store(false);

    // Stop has to run the parked operation's main-thread part itself, or it would wait forever for
    // the loading thread.
    manager.Stop();

    // "first" has no delete entry because the test still holds a reference. The queued ones were
    // never performed, so they are cancelled and deleted one after the other.
    std::vector<std::string> expected = { "perform first", "integrate first", "complete first",
        "cancel x", "delete x", "cancel y", "delete y", "cancel z", "delete z" };
    EXPECT_EQ(expected, log.Get());
    EXPECT_FALSE(manager.IsLoading());
    first->Release();
}

TEST(PreloadManager, SynchronousOperationMakesTheFrameWaitForIt)
{
    class SynchronousOperation : public RecordingOperation
    {
    public:
        using RecordingOperation::RecordingOperation;
        bool IsSynchronous() override { return true; }
    };
    EventLog log;
    PreloadManager manager;
    // Made without Queue, so the test still owns the creation reference and can read the operation
    // after the frame.
    SynchronousOperation* operation = new SynchronousOperation(log, "sync", 0, true);
    manager.AddToQueue(operation);

    // One call must carry the operation through both its loading part and its main-thread part,
    // since no further step follows.
    manager.UpdatePreloading();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(manager.IsLoading());
    operation->Release();
    manager.Stop();
}

TEST(PreloadManager, UnloadingUnusedAssetsIsDoneOnlyAfterItsMainThreadPart)
{
    // Static variables can be used in the hook without a capture. They keep their values between
    // runs in one process, so the counter is set back to 0 first.
    static int collections = 0;
    static bool withManagedReferences = false;
    collections = 0;
    PreloadManagerHooks hooks;
    hooks.garbageCollectSharedAssets = [](bool includeManaged) {
        collections++;
        withManagedReferences = includeManaged;
    };
    SetPreloadManagerHooks(hooks);

    PreloadManager manager;
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    manager.AddToQueue(operation);
    EXPECT_FLOAT_EQ(0.0f, operation->GetProgress());
    while (!operation->IsDone())
    {
        // While the operation is pending no collection may have run: a step that collects also
        // finishes the operation, which ends the loop.
        EXPECT_EQ(0, collections);
        EXPECT_FLOAT_EQ(0.0f, operation->GetProgress());
        manager.UpdatePreloadingSingleStep();
        Thread::Sleep(0.001);
    }
    EXPECT_EQ(1, collections);
    EXPECT_TRUE(withManagedReferences);
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    operation->Release();
    manager.Stop();
    // The hooks are shared by the whole process, so they are reset for the tests that follow.
    SetPreloadManagerHooks(PreloadManagerHooks());
}
