#pragma once
// Thread wrapper: every engine thread gets its own temporary stack allocator while its entry runs.

#include <pthread.h>
#include <cstdint>
#include <ctime>

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

typedef pthread_t ThreadID;

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    // Block size of the temporary allocator each engine thread gets.
    static constexpr uint32_t kTempAllocatorSize = 128 * 1024;

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the system default. The processor hint is stored, not applied.
    // Returns false (and leaves the thread not running) when the thread could not be created.
    bool Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = -1);
    // Joins the thread; with requestQuit the entry function sees IsQuitSignaled() first.
    void WaitForExit(bool requestQuit = true);
    // Maps the priority into the range of the thread's scheduling policy. Linux's default policy
    // offers a single priority, so there the mapping changes nothing (and reports no error).
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }

    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_ACQUIRE); }
    bool IsQuitSignaled() const { return __atomic_load_n(&m_QuitRequested, __ATOMIC_ACQUIRE); }
    void SignalQuit() { __atomic_store_n(&m_QuitRequested, true, __ATOMIC_RELEASE); }
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    int GetProcessor() const { return m_Processor; }
    int GetDefaultPriority() const { return m_DefaultPriority; }

    static void Sleep(double seconds);
    // Whole seconds rounded down, the fraction in whole microseconds.
    static timespec SleepDuration(double seconds);
    static ThreadID GetCurrentThreadID();
    static bool CurrentThreadIsMainThread();

    // The scheduling priority for an engine priority, given the policy's range and the
    // thread's priority at creation.
    static int ComputeSchedulingPriority(ThreadPriority priority, int defaultPriority, int minimum, int maximum);

private:
    static void* ThreadEntry(void* self);

    pthread_t m_Thread = 0;
    int m_DefaultPriority = 0;
    int m_Processor = -1;
    void* m_UserData = nullptr;
    EntryFunction m_EntryFunction = nullptr;
    bool m_Running = false;
    bool m_QuitRequested = false;
    ThreadPriority m_Priority = kNormalPriority;
    const char* m_Name = nullptr;
};

// Time conversion for tick counts of the monotonic clock (numerator / denominator timebase).
// The host clock ticks in nanoseconds, so its timebase is 1/1.
uint64_t AbsoluteTimeToNanoseconds(uint64_t ticks);
uint64_t TicksToNanoseconds(uint64_t ticks, uint32_t numerator, uint32_t denominator);
// Current tick count of the monotonic clock.
uint64_t GetAbsoluteTime();
