#include "Runtime/Threads/JobScheduler.h"
#include "tests/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A job that holds its worker until released, so the test decides what is queued.
struct Gate
{
    std::atomic<bool> started{ false };
    std::atomic<bool> released{ false };

    static void* Run(void* self)
    {
        Gate* gate = static_cast<Gate*>(self);
        gate->started = true;
        while (!gate->released)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return nullptr;
    }

    void WaitStarted() const
    {
        while (!started)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    // Submits the gate and waits until a worker holds it; gives the gate's group, -1 when the
    // scheduler refused it.
    JobScheduler::JobGroupID Hold(JobScheduler& scheduler)
    {
        JobScheduler::JobGroupID group = scheduler.BeginGroup(0);
        if (group < 0 || !scheduler.SubmitJob(group, &Gate::Run, this, nullptr))
            return -1;
        WaitStarted();
        return group;
    }
};

// Records which job ran, in order, and on which thread.
struct Recorder
{
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> count{ 0 };

    void Add(int tag)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(tag);
        threads.push_back(std::this_thread::get_id());
        ++count;
    }

    void WaitForCount(int n) const
    {
        while (count < n)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
};

struct TaggedJob
{
    Recorder* recorder;
    int tag;

    static void* Run(void* self)
    {
        TaggedJob* job = static_cast<TaggedJob*>(self);
        job->recorder->Add(job->tag);
        return reinterpret_cast<void*>((intptr_t)job->tag * 3);
    }
};

void* Square(void* value)
{
    intptr_t v = reinterpret_cast<intptr_t>(value);
    return reinterpret_cast<void*>(v * v);
}
}

// One worker, held by a gate until the test has queued what it wants to look at.
class JobSchedulerWithHeldWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gateGroup = gate.Hold(scheduler);
        ASSERT_GE(gateGroup, 0);
    }
    // A test that stopped early must not leave the worker in the gate when the scheduler joins it.
    void TearDown() override { gate.released = true; }

    JobScheduler scheduler{ 1, 4 };
    Gate gate;
    JobScheduler::JobGroupID gateGroup = -1;
};

TEST_F(JobSchedulerWithHeldWorker, HigherGroupPriorityFirstThenSubmissionOrder)
{
    Recorder recorder;
    JobScheduler::JobGroupID low = scheduler.BeginGroup(1);
    JobScheduler::JobGroupID high = scheduler.BeginGroup(5);
    JobScheduler::JobGroupID equal = scheduler.BeginGroup(1);
    ASSERT_TRUE(low >= 0 && high >= 0 && equal >= 0);

    // Submission order: low 10, 11, high 20, equal 30, low 12, high 21, equal 31.
    std::vector<TaggedJob> jobs = { { &recorder, 10 }, { &recorder, 11 }, { &recorder, 20 }, { &recorder, 30 },
                                    { &recorder, 12 }, { &recorder, 21 }, { &recorder, 31 } };
    const JobScheduler::JobGroupID groups[] = { low, low, high, equal, low, high, equal };
    std::vector<void*> results(jobs.size(), nullptr);
    for (size_t i = 0; i < jobs.size(); ++i)
        ASSERT_TRUE(scheduler.SubmitJob(groups[i], &TaggedJob::Run, &jobs[i], &results[i]));

    gate.released = true;
    recorder.WaitForCount((int)jobs.size());
    scheduler.WaitForGroup(gateGroup);
    scheduler.WaitForGroup(low);
    scheduler.WaitForGroup(high);
    scheduler.WaitForGroup(equal);

    // Among the two groups of priority 1 the smaller job ID wins at each step.
    EXPECT_EQ((std::vector<int>{ 20, 21, 10, 11, 30, 12, 31 }), recorder.order);
    for (size_t i = 0; i < jobs.size(); ++i)
        EXPECT_EQ((intptr_t)jobs[i].tag * 3, reinterpret_cast<intptr_t>(results[i]));
}

// A worker may take several jobs of a group at once, but only while no other group has jobs
// queued: two groups of equal priority filled in turn must still run in submission order.
TEST_F(JobSchedulerWithHeldWorker, InterleavedGroupsOfEqualPriorityRunInSubmissionOrder)
{
    Recorder recorder;
    const JobScheduler::JobGroupID groups[] = { scheduler.BeginGroup(1), scheduler.BeginGroup(1) };
    ASSERT_TRUE(groups[0] >= 0 && groups[1] >= 0);
    std::vector<TaggedJob> jobs;
    for (int i = 0; i < 40; ++i)
        jobs.push_back({ &recorder, i });
    for (TaggedJob& job : jobs)
        ASSERT_TRUE(scheduler.SubmitJob(groups[job.tag % 2], &TaggedJob::Run, &job, nullptr));

    gate.released = true;
    recorder.WaitForCount((int)jobs.size());
    for (JobScheduler::JobGroupID group : { gateGroup, groups[0], groups[1] })
        scheduler.WaitForGroup(group);
    std::vector<int> expected;
    for (const TaggedJob& job : jobs)
        expected.push_back(job.tag);
    EXPECT_EQ(expected, recorder.order);
}

// Submissions from different threads, each ordered after the last by a join, keep their order
// across groups of equal priority: the job IDs carry over from thread to thread.
TEST_F(JobSchedulerWithHeldWorker, SubmissionsHandedFromThreadToThreadKeepTheirOrder)
{
    Recorder recorder;
    const JobScheduler::JobGroupID groups[] = { scheduler.BeginGroup(1), scheduler.BeginGroup(1) };
    ASSERT_TRUE(groups[0] >= 0 && groups[1] >= 0);
    std::vector<TaggedJob> jobs;
    for (int i = 0; i < 12; ++i)
        jobs.push_back({ &recorder, i });
    // Group 0 gets jobs 0, 3, 6, 9, group 1 the others; each job from a thread of its own.
    for (TaggedJob& job : jobs)
    {
        std::thread submitter([&] { scheduler.SubmitJob(groups[job.tag % 3 == 0 ? 0 : 1], &TaggedJob::Run, &job, nullptr); });
        submitter.join();
    }

    gate.released = true;
    recorder.WaitForCount((int)jobs.size());
    for (JobScheduler::JobGroupID group : { gateGroup, groups[0], groups[1] })
        scheduler.WaitForGroup(group);
    std::vector<int> expected;
    for (const TaggedJob& job : jobs)
        expected.push_back(job.tag);
    EXPECT_EQ(expected, recorder.order);
}

TEST_F(JobSchedulerWithHeldWorker, WaitingThreadRunsTheGroupsPendingJobs)
{
    Recorder recorder;
    std::vector<TaggedJob> jobs = { { &recorder, 1 }, { &recorder, 2 }, { &recorder, 3 } };
    JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
    for (TaggedJob& job : jobs)
        scheduler.SubmitJob(group, &TaggedJob::Run, &job, nullptr);

    // The only worker is held by the gate: the waiter must do the work itself.
    scheduler.WaitForGroup(group);
    EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), recorder.order);
    for (const std::thread::id& id : recorder.threads)
        EXPECT_EQ(std::this_thread::get_id(), id);

    gate.released = true;
    scheduler.WaitForGroup(gateGroup);
}

// A worker that claimed several jobs and then stops inside the first (as when it loses its
// processor) must not hold up the others: the waiter takes back and runs those not yet started.
TEST_F(JobSchedulerWithHeldWorker, WaiterTakesBackJobsThatAStuckWorkerClaimedButDidNotStart)
{
    Recorder recorder;
    Gate stuck;
    std::vector<TaggedJob> jobs;
    for (int i = 0; i < 7; ++i)
        jobs.push_back({ &recorder, i });
    JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
    ASSERT_TRUE(scheduler.SubmitJob(group, &Gate::Run, &stuck, nullptr));
    for (TaggedJob& job : jobs)
        ASSERT_TRUE(scheduler.SubmitJob(group, &TaggedJob::Run, &job, nullptr));

    // Freed from the first gate, the worker claims the stuck job with some after it.
    gate.released = true;
    stuck.WaitStarted();
    std::thread::id waiterThread;
    std::thread waiter([&] {
        waiterThread = std::this_thread::get_id();
        scheduler.WaitForGroup(group);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (recorder.count < (int)jobs.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_EQ((int)jobs.size(), recorder.count.load()) << "jobs stayed behind the stuck one";
    stuck.released = true;
    waiter.join();
    for (const std::thread::id& id : recorder.threads)
        EXPECT_EQ(waiterThread, id);
    scheduler.WaitForGroup(gateGroup);
}

TEST(JobScheduler, ConcurrentGroupsFromSeveralThreadsGetEveryResult)
{
    JobScheduler scheduler(3, 4);
    const int kThreads = 4;
    const int kJobs = 500;
    std::vector<std::vector<void*>> results(kThreads, std::vector<void*>(kJobs, nullptr));
    std::atomic<int> failures{ 0 };

    std::vector<std::thread> submitters;
    for (int t = 0; t < kThreads; ++t)
    {
        submitters.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
            {
                JobScheduler::JobGroupID group = scheduler.BeginGroup((int16_t)t);
                if (group < 0)
                {
                    ++failures;
                    return;
                }
                for (int i = 0; i < kJobs; ++i)
                    scheduler.SubmitJob(group, &Square, reinterpret_cast<void*>((intptr_t)(i + t)), &results[t][i]);
                scheduler.WaitForGroup(group);
                for (int i = 0; i < kJobs; ++i)
                    if (reinterpret_cast<intptr_t>(results[t][i]) != (intptr_t)(i + t) * (i + t))
                        ++failures;
                std::fill(results[t].begin(), results[t].end(), nullptr);
            }
        });
    }
    for (std::thread& s : submitters)
        s.join();
    EXPECT_EQ(0, failures.load());
}

// A worker that is spinning, about to sleep or asleep when a job arrives must run it without
// anyone waiting for the group: a lost wake-up leaves the job queued until the wait.
TEST(JobScheduler, ASubmissionWakesTheWorkerWhateverItIsDoing)
{
    JobScheduler scheduler(1, 4);
    const std::thread::id self = std::this_thread::get_id();
    struct Probe
    {
        std::atomic<bool> ran{ false };
        std::thread::id thread;
        static void* Run(void* data)
        {
            Probe* probe = static_cast<Probe*>(data);
            probe->thread = std::this_thread::get_id();
            probe->ran.store(true, std::memory_order_release);
            return nullptr;
        }
    };
    // Pauses from none to past the workers' spin, so that submissions meet every stage of it.
    for (int round = 0; round < 300; ++round)
    {
        std::this_thread::sleep_for(std::chrono::microseconds((round * 37) % 1500));
        Probe probe;
        JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
        ASSERT_TRUE(scheduler.SubmitJob(group, &Probe::Run, &probe, nullptr));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!probe.ran.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_TRUE(probe.ran.load(std::memory_order_acquire)) << "round " << round;
        scheduler.WaitForGroup(group);
        ASSERT_NE(self, probe.thread) << "round " << round;
    }
}

namespace
{
// A job that records its thread and sleeps for the microseconds it is given (none: a tiny job).
struct TimedJob
{
    int microseconds = 0;
    std::thread::id thread;
    std::atomic<bool> ran{ false };

    static void* Run(void* data)
    {
        TimedJob* job = static_cast<TimedJob*>(data);
        job->thread = std::this_thread::get_id();
        if (job->microseconds > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(job->microseconds));
        job->ran.store(true, std::memory_order_release);
        return nullptr;
    }
};

// Runs batches of tiny jobs, waited for at once, so that the scheduler knows the function as cheap.
void RunTinyBatches(JobScheduler& scheduler)
{
    for (int batch = 0; batch < 50; ++batch)
    {
        std::vector<TimedJob> jobs(64);
        JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
        for (TimedJob& job : jobs)
            scheduler.SubmitJob(group, &TimedJob::Run, &job, nullptr);
        scheduler.WaitForGroup(group);
    }
}
}

// Jobs too small to be worth moving are left to their waiter, but not when it does not come:
// whether the workers spin or sleep when they arrive, workers run them without a wait.
TEST(JobScheduler, CheapJobsNobodyWaitsForStillRunOnWorkers)
{
    for (int pauseMilliseconds : { 0, 20 })
    {
        JobScheduler scheduler(2, 4);
        RunTinyBatches(scheduler);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));

        std::vector<TimedJob> jobs(40);
        JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
        for (TimedJob& job : jobs)
            ASSERT_TRUE(scheduler.SubmitJob(group, &TimedJob::Run, &job, nullptr));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int ran = 0;
        while (ran < (int)jobs.size() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            ran = (int)std::count_if(jobs.begin(), jobs.end(), [](const TimedJob& job) { return job.ran.load(std::memory_order_acquire); });
        }
        EXPECT_EQ((int)jobs.size(), ran) << "after a pause of " << pauseMilliseconds << " ms";
        scheduler.WaitForGroup(group);
        const std::thread::id self = std::this_thread::get_id();
        EXPECT_EQ(0, std::count_if(jobs.begin(), jobs.end(), [self](const TimedJob& job) { return job.thread == self; }));
    }
}

// A function known for cheap jobs may bring long ones: the waiter must not take them all itself.
TEST(JobScheduler, LongJobsOfAFunctionKnownAsCheapAreShared)
{
    JobScheduler scheduler(3, 4);
    RunTinyBatches(scheduler);

    std::vector<TimedJob> jobs(48);
    for (TimedJob& job : jobs)
        job.microseconds = 1000;
    JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
    for (TimedJob& job : jobs)
        ASSERT_TRUE(scheduler.SubmitJob(group, &TimedJob::Run, &job, nullptr));
    scheduler.WaitForGroup(group);
    const std::thread::id self = std::this_thread::get_id();
    const int byWaiter = (int)std::count_if(jobs.begin(), jobs.end(), [self](const TimedJob& job) { return job.thread == self; });
    // Some go to the workers; how many depends on the processors they get on a loaded machine.
    EXPECT_LT(byWaiter, (int)jobs.size());
}

TEST(JobScheduler, AFullGroupRefusesFurtherJobsAndRunsTheOnesItTook)
{
    JobScheduler scheduler(1, 4);
    Gate gate;
    JobScheduler::JobGroupID gateGroup = gate.Hold(scheduler);
    ASSERT_GE(gateGroup, 0);
    std::atomic<int> runs{ 0 };
    auto count = [](void* counter) -> void* {
        ++*static_cast<std::atomic<int>*>(counter);
        return nullptr;
    };

    JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
    for (int i = 0; i < JobScheduler::kMaxJobsPerGroup; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(group, count, &runs, nullptr)) << i;
    EXPECT_FALSE(scheduler.SubmitJob(group, count, &runs, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(JobScheduler::kMaxJobsPerGroup, runs.load());

    // The next batch of the same group starts empty.
    gate.released = true;
    scheduler.WaitForGroup(gateGroup);
    group = scheduler.BeginGroup(1);
    EXPECT_TRUE(scheduler.SubmitJob(group, count, &runs, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(JobScheduler::kMaxJobsPerGroup + 1, runs.load());
}

TEST(JobScheduler, WithoutWorkersJobsRunInsideSubmit)
{
    for (int workers : { 0, -1 })
    {
        JobScheduler scheduler(workers, 4);
        EXPECT_EQ(0, scheduler.GetWorkerCount());
        JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
        void* result = nullptr;
        ASSERT_TRUE(scheduler.SubmitJob(group, &Square, reinterpret_cast<void*>(7), &result));
        EXPECT_EQ(49, reinterpret_cast<intptr_t>(result));
        scheduler.WaitForGroup(group);
        EXPECT_EQ(group, scheduler.BeginGroup(1)) << "the wait frees the group";
    }
}

TEST(JobScheduler, FifthGroupAndInvalidGroupIDsAreRefused)
{
    LogCapture log;
    JobScheduler scheduler(1, 4);
    std::vector<JobScheduler::JobGroupID> groups;
    for (int i = 0; i < 4; ++i)
        groups.push_back(scheduler.BeginGroup(1));
    EXPECT_EQ((std::vector<int>{ 0, 1, 2, 3 }), groups);
    EXPECT_EQ(-1, scheduler.BeginGroup(1));
    EXPECT_TRUE(log.Has("JobScheduler: too many job groups", kError));

    void* result = nullptr;
    EXPECT_FALSE(scheduler.SubmitJob(-1, &Square, nullptr, &result));
    EXPECT_FALSE(scheduler.SubmitJob(4, &Square, nullptr, &result));
    scheduler.WaitForGroup(9);
    EXPECT_EQ(3, log.Count("Invalid job group ID"));

    for (JobScheduler::JobGroupID g : groups)
        scheduler.WaitForGroup(g);
    // A group that was not begun takes no jobs.
    EXPECT_FALSE(scheduler.SubmitJob(2, &Square, nullptr, &result));
    EXPECT_EQ(4, log.Count("Invalid job group ID"));
}

TEST(JobScheduler, GroupWaitedTwiceStaysUsable)
{
    JobScheduler scheduler(1, 4);
    JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
    void* result = nullptr;
    scheduler.SubmitJob(group, &Square, reinterpret_cast<void*>(3), &result);
    scheduler.WaitForGroup(group);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(9, reinterpret_cast<intptr_t>(result));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, scheduler.BeginGroup(1));
    EXPECT_EQ(-1, scheduler.BeginGroup(1));
}

TEST(JobScheduler, ShutdownJoinsSleepingWorkersAndRunsQueuedJobs)
{
    {
        JobScheduler idle(3, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        idle.Shutdown();
        idle.Shutdown();
    }

    JobScheduler scheduler(1, 4);
    Gate gate;
    JobScheduler::JobGroupID gateGroup = gate.Hold(scheduler);
    ASSERT_GE(gateGroup, 0);

    Recorder recorder;
    std::vector<TaggedJob> jobs = { { &recorder, 1 }, { &recorder, 2 }, { &recorder, 3 }, { &recorder, 4 } };
    JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
    for (TaggedJob& job : jobs)
        scheduler.SubmitJob(group, &TaggedJob::Run, &job, nullptr);

    gate.released = true;
    scheduler.Shutdown();
    EXPECT_EQ(4, recorder.count.load()) << "every queued job runs exactly once";
    EXPECT_FALSE(scheduler.SubmitJob(group, &TaggedJob::Run, &jobs[0], nullptr));
}

TEST(JobScheduler, GlobalSchedulerUsesProcessorCountMinusOne)
{
    CreateJobScheduler();
    EXPECT_EQ(std::max(0, (int)std::thread::hardware_concurrency() - 1), GetJobScheduler().GetWorkerCount());
    JobScheduler::JobGroupID group = GetJobScheduler().BeginGroup(1);
    void* result = nullptr;
    GetJobScheduler().SubmitJob(group, &Square, reinterpret_cast<void*>(12), &result);
    GetJobScheduler().WaitForGroup(group);
    EXPECT_EQ(144, reinterpret_cast<intptr_t>(result));
    DestroyJobScheduler();
    DestroyJobScheduler();
}
