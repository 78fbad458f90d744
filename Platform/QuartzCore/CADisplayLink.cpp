/*
 * Drives a target from a repeating run loop timer. Changing the interval replaces the timer, and
 * destruction removes it because its callback holds this object.
 */
#include "Platform/QuartzCore/CADisplayLink.h"
#include "Platform/Foundation/HostClock.h"

CADisplayLink::CADisplayLink(std::function<void()> target) : m_Target(std::move(target)) {}

CADisplayLink::~CADisplayLink() { Invalidate(); }

void CADisplayLink::SetFrameInterval(int interval)
{
	m_FrameInterval = interval < 1 ? 1 : interval;
	// Counts a whole new interval from now: an interval of 2 fires after 2 / 60, about 0.033
	// seconds.
	if (m_Loop)
		Schedule(GetHostClock().Now() + m_FrameInterval / kRefreshRate);
}

void CADisplayLink::AddToRunLoop(NSRunLoop& loop)
{
	m_Loop = &loop;
	Schedule(GetHostClock().Now() + m_FrameInterval / kRefreshRate);
}

void CADisplayLink::Schedule(double firstFire)
{
	if (m_Timer)
		m_Loop->InvalidateTimer(m_Timer);
	m_Timer = m_Loop->AddTimer(firstFire, m_FrameInterval / kRefreshRate, [this] { Tick(); });
}

void CADisplayLink::Invalidate()
{
	if (m_Loop && m_Timer)
		m_Loop->InvalidateTimer(m_Timer);
	m_Timer = 0;
	m_Loop = nullptr;
}

void CADisplayLink::Tick()
{
	// The timer keeps running while paused; only the call and timestamp are skipped.
	if (m_Paused)
		return;
	m_Timestamp = GetHostClock().Now();
	m_Target();
}
