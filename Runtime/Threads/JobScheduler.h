#pragma once
// Short jobs (a function and its user data) run on worker threads, one fewer
// than the processors. Jobs belong to job groups: begin a group, submit jobs
// into it, then wait for it once; the waiting thread runs the group's jobs
// that no worker has taken yet. Without workers every job runs in SubmitJob.

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LinkedList.h"

#include <atomic>
#include <cstdint>

class JobScheduler
{
public:
    typedef void* (*JobFunc)(void* userData);
    typedef int JobGroupID;

    // processorBase < 0 leaves the workers' processor hint at -1.
    JobScheduler(int workerCount, int groupCount, int processorBase = -1);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // A free group (0 to group count - 1), or -1 when all are in use.
    JobGroupID BeginGroup(int16_t priority);
    // True when the job was queued or run; result (when given) receives the
    // job's return value, valid after WaitForGroup. jobPriority is only stored.
    bool SubmitJob(JobGroupID group, JobFunc func, void* userData, void** result, int jobPriority = 1);
    // Returns when every job of the group has run; the group is free again.
    void WaitForGroup(JobGroupID group);

    int GetWorkerCount() const { return m_WorkerCount > 0 ? m_WorkerCount : 0; }

    // Joins the workers; jobs still queued then run on the calling thread.
    void Shutdown();

private:
    struct JobGroup;

    struct JobInfo : public ListElement
    {
        JobFunc func;
        void* userData;
        void** result;
        int priority;
        JobGroup* group;
        int32_t jobID;
    };

    struct JobGroup
    {
        bool free;
        int16_t priority;
        List<JobInfo> pending;
        List<JobInfo> active;
        // Signalled when the last unfinished job of the group ends while its waiter sleeps.
        Semaphore semaphore;
        bool waiterSleeping;
        // Jobs submitted and not yet finished; read without the lock by a spinning waiter.
        std::atomic<int> unfinished;
    };

    bool IsValidGroup(JobGroupID group) const { return (unsigned)group < (unsigned)m_GroupCount; }
    // How many of `pending` queued jobs one thread takes at a time.
    int BatchSize(int pending) const;
    // The caller holds the scheduler lock in these four.
    JobInfo* FetchNextJob();
    // Up to a worker's share of the queued jobs, by the same order; gives how many.
    int FetchJobs(JobInfo** batch);
    void FinishJob(JobInfo* job);
    JobInfo* NewJobRecord();
    void ProcessJob(JobInfo* job);
    void SleepUntilWork();
    static void* WorkLoop(void* self);
    bool IsQuitting() const { return __atomic_load_n(&m_Quit, __ATOMIC_ACQUIRE); }

    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Threads;
    int32_t m_NextJobID;
    bool m_Quit;
    bool m_ShutDown;
    // Queued jobs over all groups; spinning workers read it without the lock.
    std::atomic<int> m_PendingCount{ 0 };
    // Workers asleep on the work semaphore, and wake-ups posted to them and not yet taken.
    int m_SleepingWorkers = 0;
    int m_WakeupsPosted = 0;
    // Records of finished jobs, reused by the next submissions.
    List<JobInfo> m_FreeRecords;
};

// The engine's single scheduler: processor count - 1 workers and 4 groups.
void CreateJobScheduler();
JobScheduler& GetJobScheduler();
// Null before CreateJobScheduler and after DestroyJobScheduler.
JobScheduler* GetJobSchedulerPtr();
void DestroyJobScheduler();
