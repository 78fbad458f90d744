#include "Runtime/Threads/JobScheduler.h"

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Threads/MemoryBarrier.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <new>

namespace
{
// One lock over every group, list and the job ID counter; idle workers sleep on
// the work semaphore, which is posted only for a worker that sleeps.
Mutex gSchedulerMutex;
Semaphore gWorkSemaphore;

JobScheduler* gJobScheduler = nullptr;

const int kJobGroupCount = 4;
// Jobs a worker takes in one hold of the lock: tiny jobs would otherwise spend their time
// passing the lock between threads. A batch is the worker's share of what is queued, so that
// long jobs still spread over every thread.
const int kMaxBatch = 8;
// Spins before sleeping: batches come in bursts, and a sleeping thread costs a
// system call on each side to wake.
const int kSpinIterations = 4000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

// The lock is held for a few list operations at a time: spinning on it beats
// sleeping in the kernel.
const int kLockSpins = 50;
void LockScheduler()
{
    for (int i = 0; i < kLockSpins; ++i)
    {
        if (gSchedulerMutex.TryLock())
            return;
        CpuRelax();
    }
    gSchedulerMutex.Lock();
}

struct SchedulerLock
{
    SchedulerLock() { LockScheduler(); }
    ~SchedulerLock() { gSchedulerMutex.Unlock(); }
    SchedulerLock(const SchedulerLock&) = delete;
    SchedulerLock& operator=(const SchedulerLock&) = delete;
};

template<class Done>
bool SpinUntil(Done done)
{
    for (int i = 0; i < kSpinIterations; ++i)
    {
        if (done())
            return true;
        CpuRelax();
    }
    return done();
}
}

JobScheduler::JobScheduler(int workerCount, int groupCount, int processorBase)
    : m_Groups(new JobGroup[groupCount])
    , m_GroupCount(groupCount)
    , m_WorkerCount(workerCount)
    , m_Threads(nullptr)
    , m_NextJobID(0)
    , m_Quit(false)
    , m_ShutDown(false)
{
    for (int i = 0; i < groupCount; ++i)
    {
        m_Groups[i].free = true;
        m_Groups[i].priority = 0;
        m_Groups[i].waiterSleeping = false;
        m_Groups[i].unfinished.store(0, std::memory_order_relaxed);
    }
    if (m_WorkerCount <= 0)
        return;

    m_Threads = new Thread[m_WorkerCount];
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Threads[i].SetName("OrvexWorker");
        m_Threads[i].Run(&JobScheduler::WorkLoop, this, 0, processorBase < 0 ? -1 : processorBase + i);
    }
}

JobScheduler::~JobScheduler()
{
    Shutdown();
}

JobScheduler::JobGroupID JobScheduler::BeginGroup(int16_t priority)
{
    SchedulerLock lock;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        if (m_Groups[i].free)
        {
            m_Groups[i].priority = priority;
            m_Groups[i].free = false;
            return i;
        }
    }
    ErrorString("JobScheduler: too many job groups");
    return -1;
}

bool JobScheduler::SubmitJob(JobGroupID groupID, JobFunc func, void* userData, void** result, int jobPriority)
{
    // The group is checked first even without workers, so that a refused
    // group is reported the same way on every device.
    if (!IsValidGroup(groupID) || m_Groups[groupID].free)
    {
        ErrorString("Invalid job group ID");
        return false;
    }

    if (m_WorkerCount <= 0)
    {
        void* value = func(userData);
        if (result)
            *result = value;
        return true;
    }

    JobGroup& group = m_Groups[groupID];
    {
        SchedulerLock lock;
        JobInfo* job = NewJobRecord();
        if (job == nullptr)
            return false;
        job->func = func;
        job->userData = userData;
        job->result = result;
        job->priority = jobPriority;
        job->group = &group;
        job->jobID = m_NextJobID;
        m_NextJobID = (int32_t)((uint32_t)m_NextJobID + 1U);
        group.pending.push_back(*job);
        group.unfinished.fetch_add(1, std::memory_order_relaxed);
        m_PendingCount.fetch_add(1, std::memory_order_release);
        // Wake a sleeper only when no wake-up is already on its way to one.
        if (m_SleepingWorkers > m_WakeupsPosted)
        {
            ++m_WakeupsPosted;
            gWorkSemaphore.Signal();
        }
    }
    return true;
}

JobScheduler::JobInfo* JobScheduler::NewJobRecord()
{
    if (!m_FreeRecords.empty())
    {
        JobInfo& record = m_FreeRecords.front();
        record.RemoveFromList();
        return &record;
    }
    return new (std::nothrow) JobInfo;
}

JobScheduler::JobInfo* JobScheduler::FetchNextJob()
{
    JobInfo* best = nullptr;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        if (group.pending.empty())
            continue;
        JobInfo& candidate = group.pending.front();
        if (best == nullptr || group.priority > best->group->priority
            || (group.priority == best->group->priority && (int32_t)((uint32_t)candidate.jobID - (uint32_t)best->jobID) < 0))
            best = &candidate;
    }
    if (best != nullptr)
    {
        best->group->active.push_back(*best);
        m_PendingCount.fetch_sub(1, std::memory_order_relaxed);
    }
    return best;
}

void JobScheduler::ProcessJob(JobInfo* job)
{
    void* value = job->func(job->userData);
    if (job->result)
    {
        // The result must be visible before the job leaves the active list.
        FullMemoryBarrier();
        *job->result = value;
    }
}

void JobScheduler::FinishJob(JobInfo* job)
{
    JobGroup& group = *job->group;
    job->RemoveFromList();
    m_FreeRecords.push_back(*job);
    group.unfinished.fetch_sub(1, std::memory_order_release);
    if (group.active.empty() && group.pending.empty() && group.waiterSleeping)
    {
        group.waiterSleeping = false;
        group.semaphore.Signal();
    }
}

void JobScheduler::SleepUntilWork()
{
    if (SpinUntil([this] { return m_PendingCount.load(std::memory_order_acquire) > 0 || IsQuitting(); }))
        return;
    LockScheduler();
    if (m_PendingCount.load(std::memory_order_relaxed) > 0 || IsQuitting())
    {
        gSchedulerMutex.Unlock();
        return;
    }
    ++m_SleepingWorkers;
    gSchedulerMutex.Unlock();
    gWorkSemaphore.WaitForSignal();
    LockScheduler();
    --m_SleepingWorkers;
    if (m_WakeupsPosted > 0)
        --m_WakeupsPosted;
    gSchedulerMutex.Unlock();
}

int JobScheduler::BatchSize(int pending) const
{
    const int share = pending / (m_WorkerCount + 1);
    return share < 1 ? 1 : (share > kMaxBatch ? kMaxBatch : share);
}

int JobScheduler::FetchJobs(JobInfo** batch)
{
    const int wanted = BatchSize(m_PendingCount.load(std::memory_order_relaxed));
    int count = 0;
    while (count < wanted)
    {
        JobInfo* job = FetchNextJob();
        if (job == nullptr)
            break;
        batch[count++] = job;
    }
    return count;
}

void* JobScheduler::WorkLoop(void* self)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(self);
    JobInfo* batch[kMaxBatch];
    int count = 0;
    while (!scheduler->IsQuitting())
    {
        {
            // Finishing one batch and taking the next share one lock.
            SchedulerLock lock;
            for (int i = 0; i < count; ++i)
                scheduler->FinishJob(batch[i]);
            count = scheduler->IsQuitting() ? 0 : scheduler->FetchJobs(batch);
        }
        for (int i = 0; i < count; ++i)
            scheduler->ProcessJob(batch[i]);
        if (count == 0)
            scheduler->SleepUntilWork();
    }
    if (count > 0)
    {
        SchedulerLock lock;
        for (int i = 0; i < count; ++i)
            scheduler->FinishJob(batch[i]);
    }
    return nullptr;
}

void JobScheduler::WaitForGroup(JobGroupID groupID)
{
    if (!IsValidGroup(groupID))
    {
        ErrorString("Invalid job group ID");
        return;
    }

    JobGroup& group = m_Groups[groupID];
    LockScheduler();
    if (m_WorkerCount > 0)
    {
        // Help instead of blocking while the group still has queued jobs, a batch at a time.
        JobInfo* batch[kMaxBatch];
        while (!group.pending.empty())
        {
            const int wanted = BatchSize(group.unfinished.load(std::memory_order_relaxed));
            int count = 0;
            while (count < wanted && !group.pending.empty())
            {
                JobInfo& job = group.pending.front();
                group.active.push_back(job);
                m_PendingCount.fetch_sub(1, std::memory_order_relaxed);
                batch[count++] = &job;
            }
            gSchedulerMutex.Unlock();
            for (int i = 0; i < count; ++i)
                ProcessJob(batch[i]);
            LockScheduler();
            for (int i = 0; i < count; ++i)
                FinishJob(batch[i]);
        }
        // Workers still run the group's last jobs: spin a little, then sleep until the last one ends.
        while (!group.active.empty())
        {
            gSchedulerMutex.Unlock();
            SpinUntil([&group] { return group.unfinished.load(std::memory_order_acquire) == 0; });
            LockScheduler();
            if (group.active.empty())
                break;
            group.waiterSleeping = true;
            gSchedulerMutex.Unlock();
            group.semaphore.WaitForSignal();
            LockScheduler();
        }
    }
    group.free = true;
    gSchedulerMutex.Unlock();
}

void JobScheduler::Shutdown()
{
    if (m_ShutDown)
        return;
    m_ShutDown = true;

    if (m_WorkerCount > 0)
    {
        __atomic_store_n(&m_Quit, true, __ATOMIC_SEQ_CST);
        FullMemoryBarrier();
        for (int i = 0; i < m_WorkerCount; ++i)
            gWorkSemaphore.Signal();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Threads[i].WaitForExit(true);
        delete[] m_Threads;
        m_Threads = nullptr;

        // Jobs nobody waited for still run once, so their records and user
        // data are not lost.
        for (int i = 0; i < m_GroupCount; ++i)
        {
            JobGroup& group = m_Groups[i];
            while (!group.pending.empty())
            {
                JobInfo& job = group.pending.front();
                group.active.push_back(job);
                ProcessJob(&job);
                FinishJob(&job);
            }
        }
    }
    while (!m_FreeRecords.empty())
    {
        JobInfo& record = m_FreeRecords.front();
        record.RemoveFromList();
        delete &record;
    }

    delete[] m_Groups;
    m_Groups = nullptr;
    m_GroupCount = 0;
}

void CreateJobScheduler()
{
    gJobScheduler = new JobScheduler(GetProcessorCount() - 1, kJobGroupCount);
}

JobScheduler& GetJobScheduler()
{
    return *gJobScheduler;
}

JobScheduler* GetJobSchedulerPtr()
{
    return gJobScheduler;
}

void DestroyJobScheduler()
{
    if (gJobScheduler == nullptr)
        return;
    gJobScheduler->Shutdown();
    delete gJobScheduler;
    gJobScheduler = nullptr;
}
