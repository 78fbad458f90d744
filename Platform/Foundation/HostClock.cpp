/*
 * Holds the process's current clock and the real one, which counts steady seconds and so ignores
 * changes of the system time.
 */
#include "Platform/Foundation/HostClock.h"
#include <chrono>
#include <thread>

double RealHostClock::Now()
{
	using namespace std::chrono;
	return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RealHostClock::WaitUntil(double time)
{
	double remaining = time - Now();
	// A time already past returns at once.
	if (remaining > 0)
		std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
}

static RealHostClock s_RealClock;
static HostClock* s_Clock = &s_RealClock;

HostClock& GetHostClock() { return *s_Clock; }
// Null restores the real clock.
void SetHostClock(HostClock* clock) { s_Clock = clock ? clock : &s_RealClock; }
