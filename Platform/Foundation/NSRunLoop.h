#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// The main thread's run loop: timers (delayed performs, the display link) and
// input sources (touches and other device events queued between frames).
// Main thread only.
class NSRunLoop
{
public:
	typedef std::function<void()> Callback;
	typedef uint32_t TimerID;

	enum RunResult
	{
		kRunFinished = 1,        // nothing left to run
		kRunStopped = 2,
		kRunTimedOut = 3,
		kRunHandledSource = 4
	};

	static NSRunLoop& Current();

	TimerID AddTimer(double fireTime, double interval, Callback callback);
	void InvalidateTimer(TimerID timer);
	TimerID PerformAfterDelay(double delay, Callback callback);

	// Queues work that counts as a handled source when it runs.
	void SignalSource(Callback callback);
	size_t GetPendingSourceCount() const { return m_Sources.size(); }
	// The same from any thread: the main thread runs it as a source of its loop.
	void PerformOnMainThread(Callback callback);
	// A thread that will go on posting work: with one, Run waits for posted work when
	// nothing else is left instead of returning. Until Reset.
	void AddPostingThread();

	RunResult RunInMode(double timeout, bool returnAfterSourceHandled);
	// Runs until Stop or until nothing is left to run.
	void Run();
	void Stop() { m_Stopped = true; }
	bool IsStopped() const { return m_Stopped; }

	// Drops every timer and source (tests start from an empty loop).
	void Reset();

private:
	struct Timer
	{
		TimerID id;
		double fireTime;
		double interval;
		Callback callback;
		bool running;
	};

	bool RunOneSource();
	bool FireOneDueTimer(double now);
	bool NextTimerTime(double& time) const;
	Timer* FindTimer(TimerID id);

	std::vector<Timer> m_Timers;
	std::deque<Callback> m_Sources;
	bool WaitForPostedWork();

	std::mutex m_PostedMutex;
	std::condition_variable m_PostedSignal;
	std::deque<Callback> m_Posted;
	int m_PostingThreads = 0;
	TimerID m_NextTimerID = 1;
	bool m_Stopped = false;
};
