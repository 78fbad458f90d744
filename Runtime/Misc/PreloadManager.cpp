/*
 * Runs queued operations one at a time on a loading thread and finishes them on the main thread.
 * An operation moves from m_Queue to m_RunningOperation, is parked if it needs a main-thread part,
 * and ends in m_DoneList, from where a main-thread step runs its completion and releases it.
 * m_QueueMutex guards the two lists and the running pointer; m_WorkMutex is held for as long as an
 * operation is being worked on. The main thread has to keep stepping, because the loading thread
 * blocks on a parked operation until its part has run.
 */
#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const int kLoadingThreadStackSize = 0x80000;
const int kStartPriorityValue = kBelowNormalPriority;
const double kIdlePollSeconds = 0.1;
const double kWaitPollSeconds = 0.02;
const double kStopPollSeconds = 0.01;

PreloadManagerHooks gHooks;
PreloadManager* gPreloadManager = nullptr;
}

void SetPreloadManagerHooks(const PreloadManagerHooks& hooks)
{
    gHooks = hooks;
}

const PreloadManagerHooks& GetPreloadManagerHooks()
{
    return gHooks;
}

PreloadManager::PreloadManager()
    : m_RunningOperation(nullptr)
    , m_ParkedOperation(nullptr)
    , m_IntegratedOperation(nullptr)
    , m_PriorityValue(2)
    , m_ThreadStarted(false)
{
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    // This may happen before the loading thread exists; a later main-thread step starts the thread
    // once it finds the queue filled.
    Mutex::AutoLock lock(m_QueueMutex);
    operation->Retain();
    m_Queue.push_back(operation);
}

float PreloadManager::IntegrationBudgetForPriority(int priorityValue)
{
    int milliseconds;
    // Priority 2 gives 10 ms, returned as 0.01 seconds. Value 3 and other unlisted values fall
    // back to 4 ms.
    switch (priorityValue)
    {
        case 0: milliseconds = 2; break;
        case 1: milliseconds = 4; break;
        case 2: milliseconds = 10; break;
        case 4: milliseconds = 50; break;
        default: milliseconds = 4; break;
    }
    return milliseconds / 1000.0f;
}

void PreloadManager::SetThreadPriority(int priorityValue)
{
    m_PriorityValue.store(priorityValue, std::memory_order_relaxed);
    m_Thread.SetPriority(static_cast<ThreadPriority>(priorityValue));
}

// Highest priority wins; a later operation replaces the best only when its
// priority is strictly greater, so equals keep their queue order.
PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    // The caller holds m_QueueMutex and has checked that the queue is not empty, since entry 0 is
    // read without a test. Priorities 1, 3, 3 select index 1.
    size_t best = 0;
    for (size_t i = 1; i < m_Queue.size(); i++)
    {
        if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
            best = i;
    }
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + best);
    return operation;
}

void* PreloadManager::ThreadMainEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->ThreadMain();
    return nullptr;
}

void PreloadManager::ThreadMain()
{
    if (gHooks.attachThreadToRuntime)
        gHooks.attachThreadToRuntime();

    // Quit is checked only between operations, so one that has been taken from the queue still
    // runs to its end.
    while (!m_Thread.IsQuitSignaled())
    {
        m_QueueMutex.Lock();
        if (m_Queue.empty())
        {
            // Released before the sleep, so that AddToQueue is not held up for the length of the
            // poll.
            m_QueueMutex.Unlock();
            Thread::Sleep(kIdlePollSeconds);
            continue;
        }
        PreloadManagerOperation* operation = TakeNextOperation();
        // Set under the same lock that removed the operation from the queue, so IsLoading cannot
        // find it in neither place.
        m_RunningOperation = operation;
        m_QueueMutex.Unlock();

        m_WorkMutex.Lock();
        operation->Perform();
        if (operation->NeedsMainThreadIntegration())
        {
            // Parked only after Perform has returned. The release store pairs with the exchange in
            // RunMainThreadStep, which makes everything Perform wrote visible to the main thread.
            m_ParkedOperation.store(operation, std::memory_order_release);
            WaitForMainThreadIntegration(operation);
        }

        m_QueueMutex.Lock();
        // The queue's reference is dropped only after the operation reaches this list, so
        // UpdatePreloading may use m_RunningOperation while it holds the lock.
        m_DoneList.push_back(operation);
        m_RunningOperation = nullptr;
        m_QueueMutex.Unlock();
        m_WorkMutex.Unlock();
    }

    if (gHooks.detachThreadFromRuntime)
        gHooks.detachThreadFromRuntime();
}

// A failed wait on the semaphore must not let the loading thread run ahead of the main
// thread's part of the operation: it then watches for that part to be done.
void PreloadManager::WaitForMainThreadIntegration(PreloadManagerOperation* operation)
{
    if (!m_IntegrationSemaphore.WaitForSignal())
    {
        while (m_IntegratedOperation.load(std::memory_order_acquire) != operation)
            Thread::Sleep(kIdlePollSeconds);
    }
    // Cleared so that a later operation allocated at the same address is not taken for one already
    // integrated.
    m_IntegratedOperation.store(nullptr, std::memory_order_relaxed);
}

void PreloadManager::StartThreadIfNeeded()
{
    if (m_Thread.IsRunning())
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_Queue.empty())
            return;
    }
    m_PriorityValue.store(kStartPriorityValue, std::memory_order_relaxed);
    m_Thread.SetPriority(kBelowNormalPriority);
    m_Thread.SetName("OrvexPreload");
    m_ThreadStarted = true;
    m_Thread.Run(&PreloadManager::ThreadMainEntry, this, kLoadingThreadStackSize, -1);
}

void PreloadManager::UpdatePreloadingSingleStep()
{
    StartThreadIfNeeded();
    RunMainThreadStep();
}

void PreloadManager::RunMainThreadStep()
{
    if (gHooks.uploadPendingTextures)
        gHooks.uploadPendingTextures();

    if (PersistentManager* persistentManager = GetPersistentManagerPtr())
        persistentManager->IntegrateThreadedObjects(IntegrationBudgetForPriority(GetThreadPriority()));

    // The exchange empties the slot as it reads it, so the main-thread part runs once for each
    // parking.
    if (PreloadManagerOperation* parked = m_ParkedOperation.exchange(nullptr, std::memory_order_acq_rel))
    {
        parked->IntegrateMainThread();
        // Stored before the signal: the loading thread clears this value when it wakes, and a
        // later store would undo that.
        m_IntegratedOperation.store(parked, std::memory_order_release);
        m_IntegrationSemaphore.Signal();
    }

    ProcessFinishedOperations();
}

void PreloadManager::ProcessFinishedOperations()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // The list is swapped out so that completions run without the lock; a completion may then
        // queue another operation through AddToQueue.
        finished.swap(m_DoneList);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCompletion();
        operation->Release();
    }
}

void PreloadManager::UpdatePreloading()
{
    bool synchronous = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // One synchronous operation, queued or running, makes this call wait for all of them: with
        // two asynchronous loads queued beside it, all three are finished here.
        for (PreloadManagerOperation* operation : m_Queue)
            synchronous = synchronous || operation->IsSynchronous();
        if (m_RunningOperation)
            synchronous = synchronous || m_RunningOperation->IsSynchronous();
    }
    if (synchronous)
        WaitForAllOperations();
    else
        UpdatePreloadingSingleStep();
}

bool PreloadManager::IsLoading()
{
    // Still locked while the loading thread waits for a main-thread part, so a parked operation
    // counts as loading.
    if (m_WorkMutex.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_RunningOperation != nullptr || !m_Queue.empty();
}

void PreloadManager::WaitForAllOperations()
{
    // Belongs on the main thread, because the steps in this loop are what release a parked
    // operation.
    while (IsLoading())
    {
        UpdatePreloadingSingleStep();
        PersistentManager* persistentManager = GetPersistentManagerPtr();
        // The pause is skipped while objects wait for integration, so that the next step can go on
        // with them at once.
        if (persistentManager == nullptr || !persistentManager->HasObjectsToIntegrate())
            Thread::Sleep(kWaitPollSeconds);
    }
}

void PreloadManager::Stop()
{
    if (m_ThreadStarted)
    {
        m_Thread.SignalQuit();
        // A parked operation gets its main-thread part, so the thread can end.
        while (m_Thread.IsRunning())
        {
            // UpdatePreloadingSingleStep would not do here, as it could start the thread again
            // when operations are still queued.
            RunMainThreadStep();
            Thread::Sleep(kStopPollSeconds);
        }
        m_Thread.WaitForExit();
        m_ThreadStarted = false;
    }

    // Catches operations that finished after the last step in the loop above.
    ProcessFinishedOperations();

    std::vector<PreloadManagerOperation*> cancelled;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        cancelled.swap(m_Queue);
        m_DoneList.clear();
    }
    // These were never performed, so their completion is cancelled, and the reference taken in
    // AddToQueue is given back.
    for (PreloadManagerOperation* operation : cancelled)
    {
        operation->CancelCompletion();
        operation->Release();
    }
}

PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

void CompletePendingPreloadOperations()
{
    // Tests the pointer itself, since GetPreloadManager would create a loader just to find it
    // idle.
    if (gPreloadManager && gPreloadManager->IsLoading())
        gPreloadManager->WaitForAllOperations();
}

void StopPreloadManager()
{
    if (gPreloadManager)
        gPreloadManager->Stop();
}

void DeletePreloadManager()
{
    // The destructor stops the thread first. With the pointer cleared, a later GetPreloadManager
    // makes a new loader.
    delete gPreloadManager;
    gPreloadManager = nullptr;
}

void SetBackgroundLoadingPriority(int priorityValue)
{
    GetPreloadManager().SetThreadPriority(priorityValue);
}

int GetBackgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // The loading thread is blocked on the hand-over during this call, so no other operation
    // performs its reads meanwhile. Without the hook the operation still completes.
    if (GetPreloadManagerHooks().garbageCollectSharedAssets)
        GetPreloadManagerHooks().garbageCollectSharedAssets(true);
    SetProgress(1.0f);
    MarkDone();
}

AsyncOperation* CreateUnloadUnusedAssetsOperation()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
