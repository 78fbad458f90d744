#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/HostClock.h"
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>

namespace
{
class RunLoopTest : public ::testing::Test
{
protected:
	void SetUp() override { SetHostClock(&clock); loop.Reset(); }
	void TearDown() override { loop.Reset(); SetHostClock(nullptr); }

	ManualHostClock clock{ 100.0 };
	NSRunLoop& loop = NSRunLoop::Current();
	std::string trace;
};

TEST_F(RunLoopTest, TimersFireInTimeOrderThenInsertionOrder)
{
	loop.PerformAfterDelay(0.2, [&] { trace += "c"; });
	loop.PerformAfterDelay(0.1, [&] { trace += "a"; });
	loop.PerformAfterDelay(0.1, [&] { trace += "b"; });
	loop.Run();
	EXPECT_EQ("abc", trace);
	EXPECT_DOUBLE_EQ(100.2, clock.Now());
}

TEST_F(RunLoopTest, RunInModeReturnsAfterOneHandledSource)
{
	loop.SignalSource([&] { trace += "1"; });
	loop.SignalSource([&] { trace += "2"; });
	EXPECT_EQ(NSRunLoop::kRunHandledSource, loop.RunInMode(0.001, true));
	EXPECT_EQ("1", trace);
	EXPECT_EQ(NSRunLoop::kRunHandledSource, loop.RunInMode(0.001, true));
	EXPECT_EQ(NSRunLoop::kRunTimedOut, loop.RunInMode(0.001, true));
	EXPECT_EQ("12", trace);
	EXPECT_DOUBLE_EQ(100.0, clock.Now()) << "a run with nothing to wait for passes no time on a jumping clock";
}

// A timer due within the timeout is waited for and fired; the idle rest of the run passes no
// time on a jumping clock.
TEST_F(RunLoopTest, RunInModeWaitsForATimerDueWithinItsTimeout)
{
	loop.PerformAfterDelay(0.0004, [&] { trace += "t"; });
	loop.PerformAfterDelay(0.5, [&] { trace += "late"; });
	EXPECT_EQ(NSRunLoop::kRunTimedOut, loop.RunInMode(0.001, true));
	EXPECT_EQ("t", trace);
	EXPECT_NEAR(100.0004, clock.Now(), 1e-9);
}

TEST_F(RunLoopTest, RepeatingTimerIsNotReenteredByANestedRun)
{
	int fired = 0;
	NSRunLoop::TimerID id = loop.AddTimer(100.0, 0.5, [&] {
		++fired;
		loop.RunInMode(1.0, true);  // would fire this timer again if it were allowed
		if (fired == 3)
			loop.Stop();
	});
	loop.Run();
	EXPECT_EQ(3, fired);
	loop.InvalidateTimer(id);
}

TEST_F(RunLoopTest, RunEndsWhenNothingIsLeft)
{
	loop.SignalSource([&] { trace += "s"; });
	loop.Run();
	EXPECT_EQ("s", trace);
}
}

namespace
{
// With a posting thread the loop waits for its work instead of ending, and runs it on the
// loop's own thread.
TEST_F(RunLoopTest, RunWaitsForTheWorkOfAPostingThread)
{
	loop.AddPostingThread();
	const std::thread::id main = std::this_thread::get_id();
	int ranOnMain = 0;
	std::thread poster([&] {
		for (int i = 0; i < 3; ++i)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
			loop.PerformOnMainThread([&, i] {
				ranOnMain += std::this_thread::get_id() == main;
				trace += char('a' + i);
				if (i == 2)
					loop.Stop();
			});
		}
	});
	loop.Run();
	poster.join();
	EXPECT_EQ("abc", trace);
	EXPECT_EQ(3, ranOnMain);
}
}
