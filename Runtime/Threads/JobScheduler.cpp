#include "Runtime/Threads/JobScheduler.h"

#include "Runtime/Threads/MemoryBarrier.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadReports.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <thread>

namespace
{
// Guards beginning and freeing groups. Submitting, taking and finishing jobs take no lock, so a
// submission costs no locked instruction and a worker that loses its processor while it holds a
// job stalls nobody else.
Mutex gSchedulerMutex;
// Idle workers sleep on it; a submission posts only for a worker that sleeps.
Semaphore gWorkSemaphore;

JobScheduler* gJobScheduler = nullptr;

const int kJobGroupCount = 4;
// Looks before sleeping (about a hundred microseconds): batches come in bursts, and a sleeping
// thread costs a system call on each side to wake.
const int kSpinIterations = 500;
// With more threads than processors a spinning thread may hold the processor that the thread
// with the work waits for: it gives the processor up every so often.
const int kSpinsPerYield = 8;
// Pauses between two looks at shared state while spinning: each look takes the cache lines that
// the submitter or the finishers are writing away from them.
const int kPausesPerLook = 8;
// A claim must run at least this long to be worth moving to a worker: taking it costs the worker
// the claim's records and data from the submitter's cache, and the waiter a wait for its end.
const uint32_t kWorthwhileClaimNanoseconds = 2000;
// A job at least this long is worth moving on its own: a worker left waiting for the waiter to
// come back for the last few such jobs would cost more.
const uint32_t kMovableJobNanoseconds = 500;
// A worker running jobs known as movable times one claim in this many.
const uint32_t kClaimsPerTimedClaim = 8;
// How long a worker leaves small jobs to their waiter before it takes them, for a submitter that
// does other work before it waits.
const std::chrono::microseconds kSmallJobsPatience(20);
// A worker that leaves small jobs to their waiter looks at the queues ever less often (up to
// this many spins between looks), since each look slows the submitter that fills them.
const int kMostSpinsBetweenSmallJobLooks = 16;

// Above it a job's cost is not worth telling apart.
const int64_t kLongestJobCost = 1000000000;

typedef std::chrono::steady_clock Clock;

// A job function's key in the cost slots; the lowest bits are dropped, as functions mostly start
// on 16-byte boundaries.
inline uint32_t CostKey(JobScheduler::JobFunc func) { return uint32_t(reinterpret_cast<uintptr_t>(func) >> 4); }

inline void CpuRelax()
{
    for (int i = 0; i < kPausesPerLook; ++i)
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
        __asm__ __volatile__("yield");
#endif
    }
}

template<class Done>
bool SpinUntil(Done done)
{
    for (int i = 1; i <= kSpinIterations; ++i)
    {
        if (done())
            return true;
        CpuRelax();
        if (i % kSpinsPerYield == 0)
            sched_yield();
    }
    return done();
}

// Queue positions: the group's batch number in the high half, the index of the record in the low.
inline uint32_t BatchOf(uint64_t position) { return uint32_t(position >> 32); }
inline uint32_t IndexOf(uint64_t position) { return uint32_t(position); }

// A worker's shown claim: the group's index + 1 (0 for none), the next job and the end.
const int kClaimIndexBits = 20;
const uint64_t kClaimIndexMask = (uint64_t(1) << kClaimIndexBits) - 1U;
static_assert(JobScheduler::kMaxJobsPerGroup <= kClaimIndexMask, "a claim's indices must fit its fields");
inline uint64_t ShownClaim(int group, uint32_t next, uint32_t end)
{
    return (uint64_t(group + 1) << (2 * kClaimIndexBits)) | (uint64_t(next) << kClaimIndexBits) | end;
}
inline int ClaimGroup(uint64_t claim) { return int(claim >> (2 * kClaimIndexBits)) - 1; }
inline uint32_t ClaimNext(uint64_t claim) { return uint32_t((claim >> kClaimIndexBits) & kClaimIndexMask); }
inline uint32_t ClaimEnd(uint64_t claim) { return uint32_t(claim & kClaimIndexMask); }
inline bool ClaimHasJobs(uint64_t claim, int group)
{
    return ClaimGroup(claim) == group && ClaimNext(claim) < ClaimEnd(claim);
}
}

JobScheduler::JobScheduler(int workerCount, int groupCount, int processorBase)
    : m_Groups(new JobGroup[groupCount])
    , m_GroupCount(groupCount)
    , m_WorkerCount(workerCount)
    , m_Threads(nullptr)
    , m_Workers(nullptr)
    , m_ShutDown(false)
{
    // Without it every submission pays a full barrier to pair with a worker going to sleep.
    m_CheapSubmit = m_WorkerCount > 0 && EnableProcessWideBarrier();
    for (std::atomic<uint64_t>& cost : m_JobCosts)
        cost.store(0, std::memory_order_relaxed);
    for (int i = 0; i < groupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        group.free.store(true, std::memory_order_relaxed);
        group.priority.store(0, std::memory_order_relaxed);
        group.head.store(0, std::memory_order_relaxed);
        group.tail.store(0, std::memory_order_relaxed);
        group.finished.store(0, std::memory_order_relaxed);
        group.waiterSleeping.store(false, std::memory_order_relaxed);
        for (std::atomic<JobInfo*>& chunk : group.chunks)
            chunk.store(nullptr, std::memory_order_relaxed);
    }
    if (m_WorkerCount <= 0)
        return;

    m_Threads = new Thread[m_WorkerCount];
    m_Workers = new Worker[m_WorkerCount];
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i].scheduler = this;
        m_Threads[i].SetName("OrvexWorker");
        m_Threads[i].Run(&JobScheduler::WorkLoop, &m_Workers[i], 0, processorBase < 0 ? -1 : processorBase + i);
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
        JobGroup& group = m_Groups[i];
        if (!group.free.load(std::memory_order_relaxed))
            continue;
        group.priority.store(priority, std::memory_order_relaxed);
        // A new batch: takers still holding a position of the last one can no longer claim.
        const uint64_t start = uint64_t(BatchOf(group.head.load(std::memory_order_relaxed)) + 1U) << 32;
        group.head.store(start, std::memory_order_release);
        group.tail.store(start, std::memory_order_release);
        group.finished.store(0, std::memory_order_relaxed);
        group.free.store(false, std::memory_order_release);
        return i;
    }
    ReportThreadFailure("JobScheduler: too many job groups", __FILE__, __LINE__);
    return -1;
}

JobScheduler::JobInfo& JobScheduler::Record(JobGroup& group, uint32_t index)
{
    return group.chunks[index / kJobsPerChunk].load(std::memory_order_acquire)[index % kJobsPerChunk];
}

bool JobScheduler::SubmitJob(JobGroupID groupID, JobFunc func, void* userData, void** result, int jobPriority)
{
    // The group is checked first even without workers, so that a refused
    // group is reported the same way on every device.
    if (!IsValidGroup(groupID) || m_Groups[groupID].free.load(std::memory_order_acquire))
    {
        ReportThreadFailure("Invalid job group ID", __FILE__, __LINE__);
        return false;
    }
    if (m_WorkerCount <= 0)
    {
        void* value = func(userData);
        if (result)
            *result = value;
        return true;
    }
    uint32_t index = 0;
    if (!QueueJob(m_Groups[groupID], func, userData, result, jobPriority, index))
        return false;
    WakeSleepingWorker(func, index);
    return true;
}

bool JobScheduler::QueueJob(JobGroup& group, JobFunc func, void* userData, void** result, int jobPriority, uint32_t& index)
{
    const uint64_t tail = group.tail.load(std::memory_order_relaxed);
    index = IndexOf(tail);
    if (index >= (uint32_t)kMaxJobsPerGroup)
        return false;
    std::atomic<JobInfo*>& chunk = group.chunks[index / kJobsPerChunk];
    if (chunk.load(std::memory_order_relaxed) == nullptr)
    {
        JobInfo* made = new (std::nothrow) JobInfo[kJobsPerChunk];
        if (made == nullptr)
            return false;
        chunk.store(made, std::memory_order_release);
    }
    JobInfo& job = Record(group, index);
    job.func.store(func, std::memory_order_relaxed);
    job.userData.store(userData, std::memory_order_relaxed);
    job.result.store(result, std::memory_order_relaxed);
    job.priority.store(jobPriority, std::memory_order_relaxed);
    // Submissions that one thread makes after another's (ordered by a lock, a join, a wait) see
    // that thread's last ID and come after it; only submissions racing each other may share one.
    const int32_t id = m_NextJobID.load(std::memory_order_relaxed);
    m_NextJobID.store((int32_t)((uint32_t)id + 1U), std::memory_order_relaxed);
    job.jobID.store(id, std::memory_order_relaxed);
    // A release store, not a locked instruction, so that the submitter does not wait here for
    // the cache lines it wrote: with the process-wide barrier on the sleeping side it still pairs
    // with a worker that announces its sleep and then looks for work (SleepUntilWork).
    if (m_CheapSubmit)
        group.tail.store(tail + 1, std::memory_order_release);
    else
        group.tail.store(tail + 1, std::memory_order_seq_cst);
    return true;
}

void JobScheduler::WakeSleepingWorker(JobFunc func, uint32_t index)
{
    int sleeping;
    if (m_CheapSubmit)
    {
        CompilerBarrier();
        sleeping = m_SleepingWorkers.load(std::memory_order_relaxed);
    }
    else
        sleeping = m_SleepingWorkers.load(std::memory_order_seq_cst);
    // A worker that is awake finds the job before it sleeps; one more is woken only for each
    // claim's worth of jobs.
    if (sleeping <= 0 || (sleeping < m_WorkerCount && (index + 1U) % SmallestWorthwhileClaim(func) != 0))
        return;
    while (sleeping > 0)
    {
        if (m_SleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1, std::memory_order_seq_cst))
        {
            gWorkSemaphore.Signal();
            return;
        }
    }
}

uint32_t JobScheduler::JobNanoseconds(JobFunc func) const
{
    const uint32_t key = CostKey(func);
    const uint64_t slot = m_JobCosts[key % kJobCostSlots].load(std::memory_order_relaxed);
    return uint32_t(slot >> 32) == key ? uint32_t(slot) : 0U;
}

void JobScheduler::NoteJobCost(JobFunc func, Clock::duration elapsed, uint32_t count, bool byWaiter)
{
    const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / count;
    const uint32_t cost = uint32_t(nanoseconds < 1 ? 1 : (nanoseconds > kLongestJobCost ? kLongestJobCost : nanoseconds));
    const uint32_t known = JobNanoseconds(func);
    // The cost follows the fastest claims: a slow one may have lost its processor or found its
    // jobs' data in another processor's cache. It rises slowly, and only by the waiter's claims.
    uint32_t blended;
    if (known == 0 || cost < known)
        blended = cost;
    else if (byWaiter)
        blended = known + (cost - known) / 8U;
    else
        return;
    // Small changes are not stored, so that idle workers keep their copy of the slot.
    const uint32_t change = blended > known ? blended - known : known - blended;
    if (known == 0 || change > known / 16U)
    {
        const uint32_t key = CostKey(func);
        m_JobCosts[key % kJobCostSlots].store((uint64_t(key) << 32) | blended, std::memory_order_relaxed);
    }
}

uint32_t JobScheduler::SmallestWorthwhileClaim(JobFunc func) const
{
    const uint32_t cost = JobNanoseconds(func);
    return cost == 0 || cost >= kMovableJobNanoseconds ? 1U : (kWorthwhileClaimNanoseconds + cost - 1U) / cost;
}

uint32_t JobScheduler::ClaimSize(uint32_t queued, uint32_t smallest, uint32_t most) const
{
    const uint32_t takers = uint32_t(m_WorkerCount > 0 ? m_WorkerCount : 0) + 1U;
    uint32_t share = (queued + takers - 1U) / takers;
    share = share > (uint32_t)kMostJobsPerClaim ? (uint32_t)kMostJobsPerClaim : share;
    share = share < smallest ? smallest : share;
    share = share > most ? most : share;
    return share < 1U ? 1U : (share > queued ? queued : share);
}

bool JobScheduler::TakeFromGroup(JobGroup& group, Claim& claim)
{
    uint64_t head = group.head.load(std::memory_order_acquire);
    for (;;)
    {
        const uint64_t tail = group.tail.load(std::memory_order_acquire);
        if (BatchOf(head) != BatchOf(tail) || IndexOf(head) >= IndexOf(tail))
            return false;
        // The waiter's jobs need no moving, but it leaves the rest to the workers in case the jobs
        // now take longer than their function's cost says.
        const JobFunc func = Record(group, IndexOf(head)).func.load(std::memory_order_relaxed);
        const uint32_t count = ClaimSize(IndexOf(tail) - IndexOf(head), SmallestWorthwhileClaim(func), kMostJobsPerClaim);
        if (group.head.compare_exchange_weak(head, head + count, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            claim.group = &group;
            claim.first = IndexOf(head);
            claim.count = count;
            return true;
        }
    }
}

JobScheduler::FetchResult JobScheduler::FetchNextJobs(Claim& claim, bool takeSmallJobs)
{
    for (;;)
    {
        JobGroup* best = nullptr;
        uint64_t bestHead = 0;
        JobFunc bestFunc = nullptr;
        uint32_t bestQueued = 0;
        int32_t bestID = 0;
        int16_t bestPriority = 0;
        int groupsWithJobs = 0;
        for (int i = 0; i < m_GroupCount; ++i)
        {
            JobGroup& group = m_Groups[i];
            const uint64_t head = group.head.load(std::memory_order_acquire);
            const uint64_t tail = group.tail.load(std::memory_order_acquire);
            if (BatchOf(head) != BatchOf(tail) || IndexOf(head) >= IndexOf(tail))
                continue;
            ++groupsWithJobs;
            const JobInfo& oldest = Record(group, IndexOf(head));
            const int32_t id = oldest.jobID.load(std::memory_order_relaxed);
            const int16_t priority = group.priority.load(std::memory_order_relaxed);
            if (best == nullptr || priority > bestPriority ||
                (priority == bestPriority && (int32_t)((uint32_t)id - (uint32_t)bestID) < 0))
            {
                best = &group;
                bestHead = head;
                bestQueued = IndexOf(tail) - IndexOf(head);
                bestFunc = oldest.func.load(std::memory_order_relaxed);
                bestID = id;
                bestPriority = priority;
            }
        }
        if (best == nullptr)
            return kNothingQueued;
        // A worker that no longer waits for small jobs' waiter takes its plain share of them.
        const uint32_t smallest = takeSmallJobs ? 1U : SmallestWorthwhileClaim(bestFunc);
        if (bestQueued < smallest)
        {
            claim.group = best;
            claim.head = bestHead;
            return kOnlySmallJobs;
        }
        // Only the oldest job is sure to come before every job of the other groups.
        const uint32_t count = groupsWithJobs == 1 ? ClaimSize(bestQueued, smallest, 2U * kMostJobsPerClaim) : 1U;
        // Another thread may have taken those jobs meanwhile: then look again.
        if (best->head.compare_exchange_strong(bestHead, bestHead + count, std::memory_order_acq_rel, std::memory_order_relaxed))
        {
            claim.group = best;
            claim.first = IndexOf(bestHead);
            claim.count = count;
            claim.head = bestHead;
            return kFetched;
        }
    }
}

bool JobScheduler::HasQueuedJobs(std::memory_order order) const
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const uint64_t head = m_Groups[i].head.load(order);
        const uint64_t tail = m_Groups[i].tail.load(order);
        if (BatchOf(head) == BatchOf(tail) && IndexOf(head) < IndexOf(tail))
            return true;
    }
    return false;
}

void JobScheduler::RunJob(JobGroup& group, uint32_t index)
{
    JobInfo& job = Record(group, index);
    void** result = job.result.load(std::memory_order_relaxed);
    void* value = job.func.load(std::memory_order_relaxed)(job.userData.load(std::memory_order_relaxed));
    if (result)
    {
        // The result must be visible before the job counts as finished.
        FullMemoryBarrier();
        *result = value;
    }
}

void JobScheduler::CountFinished(JobGroup& group, uint32_t count)
{
    // The batch's submissions are complete once its waiter sleeps, so only then can this be the
    // last job; the waiter sets its flag before it rereads the finished count. The tail is read
    // only then, so that finishing does not take the line the submitter keeps writing.
    const uint32_t finished = group.finished.fetch_add(count, std::memory_order_seq_cst) + count;
    if (group.waiterSleeping.load(std::memory_order_seq_cst) &&
        finished == IndexOf(group.tail.load(std::memory_order_acquire)) &&
        group.waiterSleeping.exchange(false, std::memory_order_seq_cst))
        group.semaphore.Signal();
}

void JobScheduler::ProcessJobs(const Claim& claim)
{
    for (uint32_t i = 0; i < claim.count; ++i)
        RunJob(*claim.group, claim.first + i);
    CountFinished(*claim.group, claim.count);
}

void JobScheduler::HelpWithGroup(JobGroup& group)
{
    Claim claim;
    if (!TakeFromGroup(group, claim))
        return;
    // The records stay until the group is begun again, after this wait.
    const JobFunc func = Record(group, claim.first).func.load(std::memory_order_relaxed);
    const Clock::time_point start = Clock::now();
    uint32_t ran = 0;
    do
    {
        ProcessJobs(claim);
        ran += claim.count;
    } while (TakeFromGroup(group, claim));
    NoteJobCost(func, Clock::now() - start, ran, true);
}

void JobScheduler::ProcessShownJobs(Worker& worker, const Claim& claim)
{
    JobGroup& group = *claim.group;
    uint64_t shown = ShownClaim(int(claim.group - m_Groups), claim.first, claim.first + claim.count);
    worker.claim.store(shown, std::memory_order_release);
    uint32_t ran = 0;
    // Reading the clock costs about as much as moving a small job: a worker times every claim
    // only while its jobs may be small.
    const JobFunc func = Record(group, claim.first).func.load(std::memory_order_relaxed);
    const uint32_t known = JobNanoseconds(func);
    const bool timed = known < kMovableJobNanoseconds || ++worker.untimedClaims % kClaimsPerTimedClaim == 0;
    const Clock::time_point start = timed ? Clock::now() : Clock::time_point();
    // Each job is started by advancing the shown claim; the waiter takes jobs from its end.
    while (ClaimNext(shown) < ClaimEnd(shown))
    {
        const uint64_t started = shown + (uint64_t(1) << kClaimIndexBits);
        if (!worker.claim.compare_exchange_weak(shown, started, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        RunJob(group, ClaimNext(shown));
        ++ran;
        shown = started;
    }
    if (ran == 0)
        return;
    if (timed)
        NoteJobCost(func, Clock::now() - start, ran, false);
    CountFinished(group, ran);
}

bool JobScheduler::HasJobsToTakeBack(const JobGroup& group) const
{
    const int index = int(&group - m_Groups);
    for (int i = 0; i < m_WorkerCount; ++i)
        if (ClaimHasJobs(m_Workers[i].claim.load(std::memory_order_relaxed), index))
            return true;
    return false;
}

bool JobScheduler::RunJobTakenBack(JobGroup& group)
{
    const int index = int(&group - m_Groups);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        std::atomic<uint64_t>& claim = m_Workers[i].claim;
        uint64_t shown = claim.load(std::memory_order_acquire);
        while (ClaimHasJobs(shown, index))
        {
            if (!claim.compare_exchange_weak(shown, shown - 1U, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            RunJob(group, ClaimEnd(shown) - 1U);
            CountFinished(group, 1);
            return true;
        }
    }
    return false;
}

void JobScheduler::SleepUntilWork()
{
    if (SpinUntil([this] { return HasQueuedJobs(std::memory_order_acquire) || IsQuitting(); }))
        return;
    m_SleepingWorkers.fetch_add(1, std::memory_order_seq_cst);
    // Submitters publish with plain stores: make theirs visible, or have them see this sleeper.
    if (m_CheapSubmit)
        ProcessWideBarrier();
    if (HasQueuedJobs(std::memory_order_seq_cst) || IsQuitting())
    {
        // Back out, unless a submitter has already posted for this sleeper: then take the post.
        int sleeping = m_SleepingWorkers.load(std::memory_order_seq_cst);
        while (sleeping > 0)
        {
            if (m_SleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1, std::memory_order_seq_cst))
                return;
        }
    }
    gWorkSemaphore.WaitForSignal();
}

bool JobScheduler::WaitForSmallJobs(Worker& worker, const Claim& left)
{
    const Clock::time_point now = Clock::now();
    if (left.group != worker.smallJobsGroup || left.head != worker.smallJobsHead)
    {
        // New jobs, or somebody took some: their waiter is at work.
        worker.smallJobsGroup = left.group;
        worker.smallJobsHead = left.head;
        worker.smallJobsSince = now;
    }
    else if (now - worker.smallJobsSince >= kSmallJobsPatience)
        return true;
    for (int i = 0; i < worker.spinsBetweenLooks; ++i)
    {
        CpuRelax();
        if (++worker.spins % kSpinsPerYield == 0)
            sched_yield();
    }
    if (worker.spinsBetweenLooks < kMostSpinsBetweenSmallJobLooks)
        worker.spinsBetweenLooks *= 2;
    return false;
}

void* JobScheduler::WorkLoop(void* self)
{
    Worker& worker = *static_cast<Worker*>(self);
    JobScheduler* scheduler = worker.scheduler;
    while (!scheduler->IsQuitting())
    {
        Claim claim;
        switch (scheduler->FetchNextJobs(claim, worker.takesSmallJobs))
        {
            case kFetched:
                worker.takesSmallJobs = false;
                worker.spinsBetweenLooks = 1;
                scheduler->ProcessShownJobs(worker, claim);
                break;
            case kOnlySmallJobs:
                worker.takesSmallJobs = WaitForSmallJobs(worker, claim);
                break;
            case kNothingQueued:
                worker.takesSmallJobs = false;
                worker.spinsBetweenLooks = 1;
                scheduler->SleepUntilWork();
                break;
        }
    }
    return nullptr;
}

void JobScheduler::WaitForGroup(JobGroupID groupID)
{
    if (!IsValidGroup(groupID))
    {
        ReportThreadFailure("Invalid job group ID", __FILE__, __LINE__);
        return;
    }

    JobGroup& group = m_Groups[groupID];
    if (m_WorkerCount > 0)
    {
        // Help instead of blocking while the group still has queued jobs.
        HelpWithGroup(group);
        // Workers still run the group's last jobs: take back the ones they have not started, spin
        // a little, then sleep until the last one ends.
        const uint32_t submitted = IndexOf(group.tail.load(std::memory_order_acquire));
        auto done = [&group, submitted] { return group.finished.load(std::memory_order_acquire) == submitted; };
        while (!done())
        {
            if (RunJobTakenBack(group))
                continue;
            if (SpinUntil([&] { return done() || HasJobsToTakeBack(group); }))
                continue;
            group.waiterSleeping.store(true, std::memory_order_seq_cst);
            if (group.finished.load(std::memory_order_seq_cst) == submitted &&
                group.waiterSleeping.exchange(false, std::memory_order_seq_cst))
                break;
            // Either jobs are still running or the last one has taken the flag and signals.
            group.semaphore.WaitForSignal();
        }
    }
    Mutex::AutoLock lock(gSchedulerMutex);
    group.free.store(true, std::memory_order_release);
}

void JobScheduler::Shutdown()
{
    if (m_ShutDown)
        return;
    m_ShutDown = true;

    if (m_WorkerCount > 0)
    {
        m_Quit.store(true, std::memory_order_seq_cst);
        for (int i = 0; i < m_WorkerCount; ++i)
            gWorkSemaphore.Signal();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Threads[i].WaitForExit(true);
        delete[] m_Threads;
        m_Threads = nullptr;
        delete[] m_Workers;
        m_Workers = nullptr;

        // Jobs nobody waited for still run once, so their user data is not left half-done.
        for (int i = 0; i < m_GroupCount; ++i)
        {
            Claim claim;
            while (TakeFromGroup(m_Groups[i], claim))
                ProcessJobs(claim);
        }
    }
    for (int i = 0; i < m_GroupCount; ++i)
        for (std::atomic<JobInfo*>& chunk : m_Groups[i].chunks)
            delete[] chunk.load(std::memory_order_relaxed);

    delete[] m_Groups;
    m_Groups = nullptr;
    m_GroupCount = 0;
}

void CreateJobScheduler(int processorCount)
{
    if (processorCount <= 0)
        processorCount = std::max(1, int(std::thread::hardware_concurrency()));
    gJobScheduler = new JobScheduler(processorCount - 1, kJobGroupCount);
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
