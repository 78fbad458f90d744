#pragma once
// Short jobs (a function and its user data) run on worker threads, one fewer
// than the processors. Jobs belong to job groups: begin a group, submit jobs
// into it, then wait for it once; the waiting thread runs the group's jobs
// that no worker has taken yet. Without workers every job runs in SubmitJob.
// One thread at a time submits into a group: the one that began it, or one that a lock or a
// join orders after it; different groups may be filled from different threads at once.

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <chrono>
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
    // The most jobs one taker claims at once as its share of the queue. A worker takes more only
    // when fewer would not be worth moving to it, and then at most twice as many.
    enum { kMostJobsPerClaim = 16 };
    // Job functions whose recent cost the scheduler keeps.
    enum { kJobCostSlots = 64 };

private:
    // A job's record. Fields are atomics because a thread that lost the race for a job may still
    // read a record that its group's next batch is already refilling; it then throws what it read away.
    // A record fills a cache line, so that the submitter writing the next record does not take
    // the line from a taker still reading this one.
    struct alignas(64) JobInfo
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
    // The submitter's, the takers' and the finishers' fields lie on cache lines of their own, so
    // that each side's writes do not evict what the others keep reading.
    struct JobGroup
    {
        // Written by the submitter (and BeginGroup).
        alignas(64) std::atomic<uint64_t> tail;
        std::atomic<int16_t> priority;
        std::atomic<bool> free;
        // Advanced by the takers.
        alignas(64) std::atomic<uint64_t> head;
        // Jobs of the batch that have run; the batch is done when it reaches the tail's index.
        alignas(64) std::atomic<uint32_t> finished;
        // Set by a waiter about to sleep on the semaphore; the thread that finishes the last job
        // and clears it signals once.
        std::atomic<bool> waiterSleeping;
        Semaphore semaphore;
        // Chunks of records, made when first needed and kept.
        alignas(64) std::atomic<JobInfo*> chunks[kMaxChunks];
    };

    // A run of consecutive records of one group, claimed at once.
    struct Claim
    {
        JobGroup* group = nullptr;
        uint32_t first = 0;
        uint32_t count = 0;
        // The group's head (batch and index) when the claim was made or, for small jobs, left.
        uint64_t head = 0;
    };

    // A worker shows the claim it is running, so that a thread waiting for the claim's group can
    // take back the jobs not yet started when the worker has lost its processor.
    struct alignas(64) Worker
    {
        JobScheduler* scheduler = nullptr;
        // The group's index + 1 (0: none), the next job's index and the end of the claim.
        std::atomic<uint64_t> claim{0};
        // Only the worker's own thread uses these, on a line apart from the claim that waiters read:
        // the small jobs it leaves to their waiter (group and head), since when nobody has taken
        // any of them, and whether it now takes them.
        alignas(64) const JobGroup* smallJobsGroup = nullptr;
        uint64_t smallJobsHead = 0;
        std::chrono::steady_clock::time_point smallJobsSince;
        bool takesSmallJobs = false;
        int spinsBetweenLooks = 1;
        int spins = 0;
        uint32_t untimedClaims = 0;
    };

    enum FetchResult
    {
        kFetched,
        // Jobs are queued, but fewer than make a claim worth moving to a worker.
        kOnlySmallJobs,
        kNothingQueued
    };

    bool IsValidGroup(JobGroupID group) const { return (unsigned)group < (unsigned)m_GroupCount; }
    static JobInfo& Record(JobGroup& group, uint32_t index);
    // Appends a record to the group's queue; false when none can be had.
    bool QueueJob(JobGroup& group, JobFunc func, void* userData, void** result, int jobPriority, uint32_t& index);
    // What a job of the function recently cost, in nanoseconds; 0 when unknown.
    uint32_t JobNanoseconds(JobFunc func) const;
    // Blends a claim's time per job into its first job's function's cost. A worker's time includes
    // moving the jobs' data to its processor, so it only ever lowers the cost.
    void NoteJobCost(JobFunc func, std::chrono::steady_clock::duration elapsed, uint32_t count, bool byWaiter);
    // The fewest jobs of the function whose run outweighs handing them to another thread.
    uint32_t SmallestWorthwhileClaim(JobFunc func) const;
    // How many of `queued` jobs one taker claims at once: a share small enough that the other
    // takers find work too, so that nobody waits long for a taker that lost its processor, but
    // at least `smallest`; never more than `most` nor than queued.
    uint32_t ClaimSize(uint32_t queued, uint32_t smallest, uint32_t most) const;
    // Claims the oldest queued jobs of the group; false when it has none.
    bool TakeFromGroup(JobGroup& group, Claim& claim);
    // The next job by group priority, then job ID (with the jobs after it in its group when no
    // other group has any queued). Unless takeSmallJobs, leaves a group whose queued jobs are too
    // few to be worth moving to its waiter.
    FetchResult FetchNextJobs(Claim& claim, bool takeSmallJobs);
    bool HasQueuedJobs(std::memory_order order) const;
    // Runs a claim on the calling thread alone.
    void ProcessJobs(const Claim& claim);
    // The waiter runs the group's queued jobs, a share at a time, and notes what they cost.
    void HelpWithGroup(JobGroup& group);
    // Runs a claim that the waiter may take jobs back from.
    void ProcessShownJobs(Worker& worker, const Claim& claim);
    void RunJob(JobGroup& group, uint32_t index);
    void CountFinished(JobGroup& group, uint32_t count);
    // Takes back the last unstarted job of a worker's claim on the group and runs it; false when
    // no worker holds one.
    bool RunJobTakenBack(JobGroup& group);
    bool HasJobsToTakeBack(const JobGroup& group) const;
    // Posts for a sleeping worker when the job at `index` completes a claim worth one, or when
    // every worker sleeps.
    void WakeSleepingWorker(JobFunc func, uint32_t index);
    void SleepUntilWork();
    // A worker that sees only small jobs (`left`) leaves them to their waiter while the waiter
    // takes them, but not much longer; true once the worker is to take them.
    static bool WaitForSmallJobs(Worker& worker, const Claim& left);
    static void* WorkLoop(void* self);
    bool IsQuitting() const { return m_Quit.load(std::memory_order_acquire); }

    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Threads;
    Worker* m_Workers;
    std::atomic<bool> m_Quit{false};
    bool m_ShutDown;
    // Submissions publish with release stores; sleeping workers issue the process-wide barrier.
    bool m_CheapSubmit = false;
    // Workers that committed to sleep on the work semaphore and that no submitter has posted for.
    alignas(64) std::atomic<int> m_SleepingWorkers{0};
    // Raised by plain loads and stores: only the submitters write it. On a line of its own, since
    // idle workers keep reading the scheduler's first fields.
    alignas(64) std::atomic<int32_t> m_NextJobID{0};
    // Per job function (slot by address): the function's low address bits in the high half, its
    // jobs' recent nanoseconds in the low half. Written by takers after a claim, when it changed.
    alignas(64) std::atomic<uint64_t> m_JobCosts[kJobCostSlots];
};

// The engine's single scheduler: processor count - 1 workers and 4 groups. Start-up hands in the
// device's processor count; 0 asks the C++ library.
void CreateJobScheduler(int processorCount = 0);
JobScheduler& GetJobScheduler();
// Null before CreateJobScheduler and after DestroyJobScheduler.
JobScheduler* GetJobSchedulerPtr();
void DestroyJobScheduler();
