#pragma once
// Short jobs (a function and its user data) run on worker threads, one fewer
// than the processors. Jobs belong to job groups: begin a group, submit jobs
// into it, then wait for it once; the waiting thread runs the group's jobs
// that no worker has taken yet. Without workers every job runs in SubmitJob.

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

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

    // The most jobs one group holds between its begin and its wait.
    enum { kJobsPerChunk = 256, kMaxChunks = 256, kMaxJobsPerGroup = kJobsPerChunk * kMaxChunks };

private:
    // A job's record. Fields are atomics because a thread that lost the race for a job may still
    // read a record that its group's next batch is already refilling; it then throws what it read away.
    struct JobInfo
    {
        std::atomic<JobFunc> func;
        std::atomic<void*> userData;
        std::atomic<void**> result;
        std::atomic<int> priority;
        std::atomic<int32_t> jobID;
    };

    // A group's queue is an array of records filled in submission order. Takers claim the
    // oldest by advancing the head with a compare-and-swap; head and tail carry the group's
    // batch number in their high half, so that a taker that read an earlier batch cannot claim.
    struct JobGroup
    {
        bool free;
        std::atomic<int16_t> priority;
        std::atomic<uint64_t> head;
        std::atomic<uint64_t> tail;
        // Jobs submitted and not yet finished.
        std::atomic<int> unfinished;
        // Set by a waiter about to sleep on the semaphore; the thread that finishes the last job
        // and clears it signals once.
        std::atomic<bool> waiterSleeping;
        Semaphore semaphore;
        // Chunks of records, made when first needed and kept.
        std::atomic<JobInfo*> chunks[kMaxChunks];
    };

    bool IsValidGroup(JobGroupID group) const { return (unsigned)group < (unsigned)m_GroupCount; }
    static JobInfo& Record(JobGroup& group, uint32_t index);
    // Appends a record to the group's queue under the scheduler lock; false when none can be had.
    bool QueueJob(JobGroup& group, JobFunc func, void* userData, void** result, int jobPriority);
    // Claims the oldest queued job of the group; false when it has none.
    bool TakeFromGroup(JobGroup& group, JobInfo*& job);
    // The next job by group priority, then job ID; null when nothing is queued.
    JobInfo* FetchNextJob(JobGroup*& owner);
    void ProcessJob(JobInfo* job, JobGroup& group);
    void WakeSleepingWorker();
    void SleepUntilWork();
    static void* WorkLoop(void* self);
    bool IsQuitting() const { return m_Quit.load(std::memory_order_acquire); }

    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Threads;
    int32_t m_NextJobID;
    std::atomic<bool> m_Quit{false};
    bool m_ShutDown;
    // Queued jobs over all groups; spinning workers read it.
    std::atomic<int> m_PendingCount{0};
    // Workers that committed to sleep on the work semaphore and that no submitter has posted for.
    std::atomic<int> m_SleepingWorkers{0};
};

// The engine's single scheduler: processor count - 1 workers and 4 groups.
void CreateJobScheduler();
JobScheduler& GetJobScheduler();
// Null before CreateJobScheduler and after DestroyJobScheduler.
JobScheduler* GetJobSchedulerPtr();
void DestroyJobScheduler();
