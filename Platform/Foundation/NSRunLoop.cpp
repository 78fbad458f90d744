#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/HostClock.h"
#include <algorithm>

NSRunLoop& NSRunLoop::Current()
{
	// Never destroyed: objects torn down at exit still reach it.
	static NSRunLoop* s_Instance = new NSRunLoop();
	return *s_Instance;
}

NSRunLoop::TimerID NSRunLoop::AddTimer(double fireTime, double interval, Callback callback)
{
	Timer t;
	t.id = m_NextTimerID++;
	t.fireTime = fireTime;
	t.interval = interval;
	t.callback = std::move(callback);
	t.running = false;
	m_Timers.push_back(std::move(t));
	return m_Timers.back().id;
}

NSRunLoop::TimerID NSRunLoop::PerformAfterDelay(double delay, Callback callback)
{
	return AddTimer(GetHostClock().Now() + delay, 0.0, std::move(callback));
}

void NSRunLoop::InvalidateTimer(TimerID timer)
{
	m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
		[timer](const Timer& t) { return t.id == timer; }), m_Timers.end());
}

NSRunLoop::Timer* NSRunLoop::FindTimer(TimerID id)
{
	for (Timer& t : m_Timers)
		if (t.id == id)
			return &t;
	return nullptr;
}

void NSRunLoop::SignalSource(Callback callback)
{
	m_Sources.push_back(std::move(callback));
}

void NSRunLoop::PerformOnMainThread(Callback callback)
{
	{
		std::lock_guard<std::mutex> lock(m_PostedMutex);
		m_Posted.push_back(std::move(callback));
	}
	m_PostedSignal.notify_one();
}

void NSRunLoop::AddPostingThread()
{
	std::lock_guard<std::mutex> lock(m_PostedMutex);
	++m_PostingThreads;
}

bool NSRunLoop::WaitForPostedWork()
{
	std::unique_lock<std::mutex> lock(m_PostedMutex);
	if (m_PostingThreads == 0)
		return false;
	m_PostedSignal.wait(lock, [this] { return !m_Posted.empty(); });
	return true;
}

void NSRunLoop::Reset()
{
	m_Timers.clear();
	m_Sources.clear();
	{
		std::lock_guard<std::mutex> lock(m_PostedMutex);
		m_Posted.clear();
		m_PostingThreads = 0;
	}
	m_Stopped = false;
}

bool NSRunLoop::RunOneSource()
{
	if (m_Sources.empty())
	{
		std::lock_guard<std::mutex> lock(m_PostedMutex);
		if (m_Posted.empty())
			return false;
		m_Sources.push_back(std::move(m_Posted.front()));
		m_Posted.pop_front();
	}
	Callback callback = std::move(m_Sources.front());
	m_Sources.pop_front();
	callback();
	return true;
}

// Fires the earliest due timer (the first added among equals). A timer whose
// callback is still running (a nested run of the loop) is not fired again.
bool NSRunLoop::FireOneDueTimer(double now)
{
	Timer* due = nullptr;
	for (Timer& t : m_Timers)
		if (!t.running && t.fireTime <= now && (!due || t.fireTime < due->fireTime))
			due = &t;
	if (!due)
		return false;

	TimerID id = due->id;
	Callback callback = due->callback;
	if (due->interval <= 0.0)
		InvalidateTimer(id);
	else
	{
		due->running = true;
		// Skip missed ticks rather than firing a burst.
		do
			due->fireTime += due->interval;
		while (due->fireTime <= now);
	}
	callback();
	if (Timer* t = FindTimer(id))
		t->running = false;
	return true;
}

bool NSRunLoop::NextTimerTime(double& time) const
{
	bool found = false;
	for (const Timer& t : m_Timers)
		if (!t.running && (!found || t.fireTime < time))
		{
			time = t.fireTime;
			found = true;
		}
	return found;
}

NSRunLoop::RunResult NSRunLoop::RunInMode(double timeout, bool returnAfterSourceHandled)
{
	HostClock& clock = GetHostClock();
	double deadline = clock.Now() + timeout;
	for (;;)
	{
		if (m_Stopped)
			return kRunStopped;
		if (RunOneSource())
		{
			if (returnAfterSourceHandled)
				return kRunHandledSource;
			continue;
		}
		if (FireOneDueTimer(clock.Now()))
			continue;
		double now = clock.Now();
		if (now >= deadline)
			return kRunTimedOut;
		double next = deadline;
		double timerTime = 0.0;
		bool timerFirst = NextTimerTime(timerTime) && timerTime < next;
		if (timerFirst)
			next = timerTime;
		// Nothing is due before the deadline. On a clock that jumps nothing can arrive while
		// it waits; the display link's drain, which ends with such a run, would put every
		// frame a timeout after its refresh.
		if (!timerFirst && !clock.IdleWaitsPass())
			return kRunTimedOut;
		clock.WaitUntil(next);
	}
}

void NSRunLoop::Run()
{
	HostClock& clock = GetHostClock();
	while (!m_Stopped)
	{
		if (RunOneSource() || FireOneDueTimer(clock.Now()))
			continue;
		double next = 0.0;
		if (NextTimerTime(next))
			clock.WaitUntil(next);
		else if (!WaitForPostedWork())
			return;
	}
}
