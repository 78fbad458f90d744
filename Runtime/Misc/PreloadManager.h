#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

// Base of the operations that the background loader runs: Perform on the
// loading thread, then optionally IntegrateMainThread on the main thread.
class PreloadManagerOperation : public AsyncOperation
{
public:
    PreloadManagerOperation() : m_Priority(0), m_Done(false), m_Progress(0.0f) {}

    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    virtual void Perform() = 0;
    virtual void IntegrateMainThread() {}
    virtual bool NeedsMainThreadIntegration() { return false; }
    virtual bool IsSynchronous() { return false; }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    // Published after the progress, so a reader that sees done sees the final progress.
    void MarkDone() { m_Done.store(true, std::memory_order_release); }
    std::atomic<float>* GetProgressTarget() { return &m_Progress; }

private:
    std::atomic<int> m_Priority;
    std::atomic<bool> m_Done;
    std::atomic<float> m_Progress;
};

// Main-thread completions of a level operation and the unused-asset
// collection; the player and the asset unloader install them.
struct PreloadManagerHooks
{
    void (*attachThreadToRuntime)() = nullptr;
    void (*detachThreadFromRuntime)() = nullptr;
    void (*uploadPendingTextures)() = nullptr;
    void (*completeAdditiveLevelLoad)(const std::string& levelPath, const std::vector<int>& levelObjectIDs) = nullptr;
    void (*playerLoadLevel)(int levelIndex, const std::string& levelPath, const std::vector<int>& levelManagerIDs) = nullptr;
    void (*completeMainDataLoad)(const std::vector<int>& levelManagerIDs) = nullptr;
    void (*garbageCollectSharedAssets)(bool includeManagedReferences) = nullptr;
};

void SetPreloadManagerHooks(const PreloadManagerHooks& hooks);
const PreloadManagerHooks& GetPreloadManagerHooks();

// The background loader: one loading thread, "OrvexPreload", that runs one
// operation at a time, highest priority first and the earliest queued first
// among equals.
class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();

    // Retains the operation until its completion has run on the main thread.
    void AddToQueue(PreloadManagerOperation* operation);

    void UpdatePreloading();
    void UpdatePreloadingSingleStep();
    void WaitForAllOperations();
    bool IsLoading();
    void Stop();

    void SetThreadPriority(int priorityValue);
    int GetThreadPriority() const { return m_PriorityValue.load(std::memory_order_relaxed); }

    // Seconds of integration that one main-thread step may spend.
    static float IntegrationBudgetForPriority(int priorityValue);

    // The hand-over semaphore, for tests that break it.
    Semaphore& GetIntegrationSemaphore() { return m_IntegrationSemaphore; }

private:
    static void* ThreadMainEntry(void* manager);
    void ThreadMain();
    PreloadManagerOperation* TakeNextOperation();
    void ProcessFinishedOperations();
    void StartThreadIfNeeded();
    // A step without starting the thread, as Stop needs it.
    void RunMainThreadStep();
    void WaitForMainThreadIntegration(PreloadManagerOperation* operation);

    Thread m_Thread;
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;
    Mutex m_WorkMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_DoneList;
    PreloadManagerOperation* m_RunningOperation;
    std::atomic<PreloadManagerOperation*> m_ParkedOperation;
    // The parked operation whose main-thread part has run.
    std::atomic<PreloadManagerOperation*> m_IntegratedOperation;
    std::atomic<int> m_PriorityValue;
    // Main thread only: set from the start until Stop has joined the thread.
    bool m_ThreadStarted;
};

PreloadManager& GetPreloadManager();
// Runs every queued operation to its end on the calling (main) thread, as a synchronous
// load does; nothing when no loader was made. For hosts that step frames by count, so
// that a level asked for in one frame is there in the next whatever the machine's speed.
void CompletePendingPreloadOperations();
void StopPreloadManager();
void DeletePreloadManager();

void SetBackgroundLoadingPriority(int priorityValue);
int GetBackgroundLoadingPriority();

// Unloads the assets that nothing references, on the main thread.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    void IntegrateMainThread() override;
    bool NeedsMainThreadIntegration() override { return true; }
};

AsyncOperation* CreateUnloadUnusedAssetsOperation();
