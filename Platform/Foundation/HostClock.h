#pragma once

// The clock under the host's run loop. The real clock sleeps; a manual clock
// jumps straight to the time waited for, so a headless run is as fast as the
// machine and the same on every run.
class HostClock
{
public:
	virtual ~HostClock() {}
	virtual double Now() = 0;
	virtual void WaitUntil(double time) = 0;
	// Whether a wait that nothing ends early passes its time: on a clock that jumps, nothing
	// can arrive during such a wait, so it passes none.
	virtual bool IdleWaitsPass() const { return true; }
};

class RealHostClock : public HostClock
{
public:
	double Now() override;
	void WaitUntil(double time) override;
};

class ManualHostClock : public HostClock
{
public:
	explicit ManualHostClock(double start = 0.0) : m_Now(start) {}
	double Now() override { return m_Now; }
	void WaitUntil(double time) override { if (time > m_Now) m_Now = time; }
	bool IdleWaitsPass() const override { return false; }
	void Advance(double seconds) { m_Now += seconds; }

private:
	double m_Now;
};

// The process's clock; the real one unless the launcher or a test sets another.
HostClock& GetHostClock();
void SetHostClock(HostClock* clock);
