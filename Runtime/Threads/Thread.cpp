/*
 * Runs a pthread around a caller's entry function and tracks it with two atomic flags, one for
 * running and one for a requested quit. Run stores the entry and its data, then starts
 * ThreadEntry, which sets up the thread's allocator, calls the entry and clears the running flag.
 * Quitting is cooperative: the entry has to poll the quit flag. WaitForExit must follow a
 * successful Run before the object dies, because the destructor reports a handle that was not
 * joined.
 */
#include "Runtime/Threads/Thread.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sched.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/BlockingWait.h"
#include "Runtime/Threads/MemoryBarrier.h"
#include "Runtime/Threads/ThreadReports.h"

namespace
{
// The main thread is the one that runs the static initialisers; the slot is filled by the
// first call, which static initialisation below guarantees happens on that thread.
pthread_t& MainThreadSlot()
{
    static pthread_t mainThread = pthread_self();
    return mainThread;
}

struct MainThreadCapture
{
    MainThreadCapture() { MainThreadSlot(); }
} gMainThreadCapture;

void ReportThreadError(const char* message, int line)
{
    ReportThreadFailure(message, "Runtime/Threads/Thread", line);
}

void ReportThreadErrorCode(const char* format, int error, int line)
{
    char message[128];
    std::snprintf(message, sizeof(message), format, error);
    ReportThreadError(message, line);
}
} // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    if (IsRunning() || m_Thread != 0)
        ReportThreadError("***Thread was not cleaned up!***", __LINE__);
}

void* Thread::ThreadEntry(void* selfPtr)
{
    Thread* self = static_cast<Thread*>(selfPtr);
    GetMemoryManager().ThreadInitialize(kTempAllocatorSize);
    void* result = self->m_EntryFunction(self->m_UserData);
    // Cleared before the allocator cleanup, so IsRunning can be false while the thread is still
    // finishing. Only the join in WaitForExit shows that it has ended.
    __atomic_store_n(&self->m_Running, false, __ATOMIC_SEQ_CST);
    FullMemoryBarrier();
    GetMemoryManager().ThreadCleanup();
    return result;
}

bool Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor)
{
    m_UserData = userData;
    m_EntryFunction = entry;
    // The flags and entry fields are set before pthread_create because the new thread may run, and
    // even finish, before that call returns. Setting the running flag afterwards could overwrite
    // the thread's own false with true.
    __atomic_store_n(&m_QuitRequested, false, __ATOMIC_RELEASE);
    __atomic_store_n(&m_Running, true, __ATOMIC_RELEASE);
    m_DefaultPriority = 0;

    int result;
    if (stackSize != 0)
    {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, stackSize);
        result = pthread_create(&m_Thread, &attr, ThreadEntry, this);
        pthread_attr_destroy(&attr);
    }
    else
    {
        result = pthread_create(&m_Thread, nullptr, ThreadEntry, this);
    }
    if (result != 0)
    {
        // The entry never runs, so nobody else would clear the flag.
        m_Thread = 0;
        __atomic_store_n(&m_Running, false, __ATOMIC_RELEASE);
        ReportThreadErrorCode("Failed to create a thread (error:%d)", result, __LINE__);
        return false;
    }

    int policy;
    sched_param param;
    if (pthread_getschedparam(m_Thread, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;
    m_Processor = processor;

    // A priority chosen before Run was merely stored, as there was no thread to apply it to. It is
    // applied here, once the default priority has been read.
    if (m_Priority != kNormalPriority)
    {
        // SetPriority only applies a change, so force it through.
        ThreadPriority requested = m_Priority;
        m_Priority = kNormalPriority;
        SetPriority(requested);
    }
    return true;
}

// With a range of 1 to 99 and a default of 50, low gives 1, below normal 1 + 49 / 2 = 25, normal
// 50 and high 99. A value outside the enum falls to the minimum.
int Thread::ComputeSchedulingPriority(ThreadPriority priority, int defaultPriority, int minimum, int maximum)
{
    switch (priority)
    {
    case kBelowNormalPriority:
        return minimum + (defaultPriority - minimum) / 2;
    case kNormalPriority:
        return defaultPriority;
    case kHighPriority:
        return maximum;
    case kLowPriority:
    default:
        return minimum;
    }
}

void Thread::SetPriority(ThreadPriority priority)
{
    // Without a running thread the value is just remembered, and the next Run applies it.
    if (!IsRunning() || m_Thread == 0 || priority == m_Priority)
    {
        m_Priority = priority;
        return;
    }
    int policy;
    sched_param param;
    // A failed change leaves the scheduler's priority as it was, but the request is kept.
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0)
    {
        ReportThreadError("pthread_getschedparam(m_Thread, &policy, &param)", __LINE__);
        m_Priority = priority;
        return;
    }
    // Linux's default policy has a single priority (0), where the mapping changes nothing.
    const int minimum = sched_get_priority_min(policy);
    const int maximum = sched_get_priority_max(policy);
    param.sched_priority = ComputeSchedulingPriority(priority, m_DefaultPriority, minimum, maximum);
    if (pthread_setschedparam(m_Thread, policy, &param) != 0)
        ReportThreadError("pthread_setschedparam(m_Thread, policy, &param)", __LINE__);
    m_Priority = priority;
}

void Thread::WaitForExit(bool requestQuit)
{
    if (IsRunning() && requestQuit)
        SignalQuit();
    // Tests the handle and not the running flag: a thread whose entry has returned must still be
    // joined to release its resources. Zeroing the handle afterwards lets a second call skip the
    // join.
    if (m_Thread != 0)
    {
        const int result = pthread_join(m_Thread, nullptr);
        if (result != 0)
            ReportThreadErrorCode("Error joining threads: %d", result, __LINE__);
        m_Thread = 0;
    }
    if (IsRunning())
        ReportThreadError("Thread shouldn't be running anymore", __LINE__);
    __atomic_store_n(&m_Running, false, __ATOMIC_RELEASE);
}

timespec Thread::SleepDuration(double seconds)
{
    // Rounding down keeps the nanosecond part non-negative, as timespec requires: -0.25 becomes -1
    // s plus 750000000 ns. Sleep relies on this to spot negative times by the seconds alone.
    const double whole = std::floor(seconds);
    timespec duration;
    duration.tv_sec = static_cast<time_t>(whole);
    duration.tv_nsec = static_cast<long>((seconds - whole) * 1000000.0) * 1000;
    return duration;
}

void Thread::Sleep(double seconds)
{
    timespec request = SleepDuration(seconds);
    if (request.tv_sec < 0)
        return;
    BlockingWait wait;
    // nanosleep writes the time left back into the request when a signal interrupts it, so the
    // loop sleeps the remainder and does not start over.
    while (nanosleep(&request, &request) != 0 && errno == EINTR)
    {
    }
}

ThreadID Thread::GetCurrentThreadID() { return pthread_self(); }

bool Thread::CurrentThreadIsMainThread() { return pthread_equal(MainThreadSlot(), pthread_self()) != 0; }

// Multiplies first to keep precision: 3 ticks at 125/3 give 375 / 3 = 125, while dividing first
// would give 123. The product has to fit in 64 bits and the denominator must not be zero.
uint64_t TicksToNanoseconds(uint64_t ticks, uint32_t numerator, uint32_t denominator)
{
    return ticks * numerator / denominator;
}

uint64_t AbsoluteTimeToNanoseconds(uint64_t ticks)
{
    return TicksToNanoseconds(ticks, 1, 1);
}

uint64_t GetAbsoluteTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}
