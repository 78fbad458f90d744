#pragma once
#include "Platform/Foundation/NSRunLoop.h"
#include <functional>

// Calls its target once every frameInterval refreshes of a 60 Hz display,
// from a timer of the run loop that it was added to.
class CADisplayLink
{
public:
	static constexpr double kRefreshRate = 60.0;

	explicit CADisplayLink(std::function<void()> target);
	~CADisplayLink();

	int GetFrameInterval() const { return m_FrameInterval; }
	void SetFrameInterval(int interval);
	bool IsPaused() const { return m_Paused; }
	void SetPaused(bool paused) { m_Paused = paused; }

	void AddToRunLoop(NSRunLoop& loop);
	void Invalidate();

	double GetTimestamp() const { return m_Timestamp; }

private:
	void Schedule(double firstFire);
	void Tick();

	std::function<void()> m_Target;
	NSRunLoop* m_Loop = nullptr;
	NSRunLoop::TimerID m_Timer = 0;
	int m_FrameInterval = 1;
	bool m_Paused = false;
	double m_Timestamp = 0.0;
};
