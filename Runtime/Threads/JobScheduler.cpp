#include "Runtime/Threads/JobScheduler.h"

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Threads/MemoryBarrier.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <new>

namespace
{
// One lock over every group, list and the job ID counter; the workers sleep on
// the work semaphore, which counts submitted jobs.
Mutex gSchedulerMutex;
Semaphore gWorkSemaphore;

JobScheduler* gJobScheduler = nullptr;

const int kJobGroupCount = 4;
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
    Mutex::AutoLock lock(gSchedulerMutex);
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

    JobInfo* job = new (std::nothrow) JobInfo;
    if (job == nullptr)
        return false;

    JobGroup& group = m_Groups[groupID];
    {
        Mutex::AutoLock lock(gSchedulerMutex);
        job->func = func;
        job->userData = userData;
        job->result = result;
        job->priority = jobPriority;
        job->group = &group;
        job->jobID = m_NextJobID;
        m_NextJobID = (int32_t)((uint32_t)m_NextJobID + 1U);
        group.pending.push_back(*job);
    }
    gWorkSemaphore.Signal();
    return true;
}

JobScheduler::JobInfo* JobScheduler::FetchNextJob()
{
    Mutex::AutoLock lock(gSchedulerMutex);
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
        best->group->active.push_back(*best);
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

    {
        Mutex::AutoLock lock(gSchedulerMutex);
        job->RemoveFromList();
        job->group->semaphore.Signal();
    }
    delete job;
}

void* JobScheduler::WorkLoop(void* self)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(self);
    while (!scheduler->IsQuitting())
    {
        if (JobInfo* job = scheduler->FetchNextJob())
            scheduler->ProcessJob(job);
        // Every pass consumes one signal, whether or not it found a job.
        gWorkSemaphore.WaitForSignal();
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
    gSchedulerMutex.Lock();
    if (m_WorkerCount > 0)
    {
        // Help instead of blocking while the group still has queued jobs.
        while (!group.pending.empty())
        {
            JobInfo& job = group.pending.front();
            group.active.push_back(job);
            gSchedulerMutex.Unlock();
            ProcessJob(&job);
            gSchedulerMutex.Lock();
        }
        // Signals left over from earlier batches only cause extra passes.
        while (!group.active.empty())
        {
            gSchedulerMutex.Unlock();
            group.semaphore.WaitForSignal();
            gSchedulerMutex.Lock();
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
            }
        }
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

void DestroyJobScheduler()
{
    if (gJobScheduler == nullptr)
        return;
    gJobScheduler->Shutdown();
    delete gJobScheduler;
    gJobScheduler = nullptr;
}
