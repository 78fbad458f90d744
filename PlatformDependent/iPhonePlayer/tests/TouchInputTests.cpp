#include "InputFixture.h"

namespace
{
typedef InputFixture TouchInputTest;

TEST_F(TouchInputTest, ATapBetweenTwoFramesIsSeenAsBeganThenEndedThenFreed)
{
	UITouch* f = Finger();
	Send(UITouchPhaseBegan, { f }, 10, 20, 1.0);
	Send(UITouchPhaseEnded, { f }, 12, 22, 1.05);
	EndTouchFrame();
	ASSERT_EQ(1u, GetTouchCount());
	Touch t = Reported(0);
	EXPECT_EQ(UITouchPhaseBegan, t.phase);
	EXPECT_FLOAT_EQ(24, t.positionX);
	EXPECT_FLOAT_EQ(960 - 44, t.positionY);
	EXPECT_EQ(1u, GetActiveTouchCount());

	EndTouchFrame();
	ASSERT_EQ(1u, GetTouchCount());
	t = Reported(0);
	EXPECT_EQ(UITouchPhaseEnded, t.phase);
	EXPECT_FLOAT_EQ(0, t.deltaPositionX);
	EXPECT_FLOAT_EQ(0, t.deltaPositionY);
	EXPECT_EQ(0u, GetActiveTouchCount());

	EndTouchFrame();
	EXPECT_EQ(0u, GetTouchCount());
	// The first event of a later frame frees the slot: a new finger takes slot 0.
	UITouch* g = Finger();
	Send(UITouchPhaseBegan, { g }, 50, 50, 2.0);
	EndTouchFrame();
	EXPECT_EQ(0, Reported(0).fingerId);
}

TEST_F(TouchInputTest, MovesWithinOneFrameAddUp)
{
	UITouch* f = Finger();
	Send(UITouchPhaseBegan, { f }, 10, 10, 1.0);
	EndTouchFrame();
	Send(UITouchPhaseMoved, { f }, 11, 10, 1.01);
	Send(UITouchPhaseMoved, { f }, 13, 12, 1.02);
	Send(UITouchPhaseMoved, { f }, 16, 9, 1.04);
	EndTouchFrame();
	ASSERT_EQ(1u, GetTouchCount());
	Touch t = Reported(0);
	EXPECT_EQ(UITouchPhaseMoved, t.phase);
	EXPECT_FLOAT_EQ(12, t.deltaPositionX);   // (16 - 10) points at scale 2
	EXPECT_FLOAT_EQ(2, t.deltaPositionY);    // up is positive
	EXPECT_NEAR(0.04, t.deltaTime, 1e-4);
}

TEST_F(TouchInputTest, AStillTouchIsStationaryAndKeepsItsDeltaTime)
{
	UITouch* f = Finger();
	Send(UITouchPhaseBegan, { f }, 10, 10, 1.0);
	EndTouchFrame();
	Send(UITouchPhaseMoved, { f }, 12, 10, 1.25);
	EndTouchFrame();
	EndTouchFrame();
	Touch t = Reported(0);
	EXPECT_EQ(UITouchPhaseStationary, t.phase);
	EXPECT_FLOAT_EQ(0, t.deltaPositionX);
	EXPECT_NEAR(0.25, t.deltaTime, 1e-4);
	EXPECT_EQ(1, t.tapCount);
}

TEST_F(TouchInputTest, TouchesAreReportedInSlotOrderAndASeventeenthIsIgnored)
{
	std::vector<UITouch*> all;
	for (int i = 0; i < 17; ++i)
	{
		all.push_back(Finger());
		Send(UITouchPhaseBegan, { all.back() }, (float)i, 0, 1.0);
	}
	EndTouchFrame();
	ASSERT_EQ(16u, GetTouchCount());
	for (unsigned i = 0; i < 16; ++i)
	{
		Touch t = Reported(i);
		EXPECT_EQ((int)i, t.fingerId);
		EXPECT_FLOAT_EQ(2.0f * i, t.positionX);
	}
	Touch none;
	EXPECT_FALSE(GetTouch(16, none));
}

TEST_F(TouchInputTest, AVanishedTouchIsCancelledAsStale)
{
	struct Case { bool updatedThisFrame; unsigned reportedNextFrame; };
	for (Case c : { Case{ true, 1u }, Case{ false, 0u } })
	{
		iPhoneInitTouchInput();
		m_Log.Clear();
		live.clear();
		UITouch* lost = Finger();
		UITouch* other = Finger();
		Send(UITouchPhaseBegan, { lost }, 5, 5, 1.0);
		EndTouchFrame();
		if (c.updatedThisFrame)
			Send(UITouchPhaseMoved, { lost }, 6, 5, 1.01);
		Forget(lost);
		Send(UITouchPhaseBegan, { other }, 50, 50, 1.02);
		ASSERT_EQ(1u, Errors().size());
		EXPECT_NE(std::string::npos, Errors()[0].find("Stale touch detected!"));
		EndTouchFrame();
		unsigned cancelled = 0;
		Touch t;
		for (unsigned i = 0; GetTouch(i, t); ++i)
			cancelled += t.phase == UITouchPhaseCancelled;
		EXPECT_EQ(c.reportedNextFrame, cancelled) << c.updatedThisFrame;
		EXPECT_EQ(1u, GetActiveTouchCount());
		Send(UITouchPhaseEnded, { other }, 50, 50, 1.1);
	}
}

TEST_F(TouchInputTest, EndedTouchesCountInTheirFrameOnly)
{
	UITouch* f = Finger();
	Send(UITouchPhaseBegan, { f }, 10, 10, 1.0);
	EndTouchFrame();
	Send(UITouchPhaseEnded, { f }, 10, 10, 1.1);
	EXPECT_EQ(0u, GetActiveTouchCount());
	EndTouchFrame();
	EXPECT_EQ(1u, GetTouchCount());
	EXPECT_EQ(UITouchPhaseEnded, Reported(0).phase);
	EXPECT_EQ(0u, GetActiveTouchCount());
	EndTouchFrame();
	EXPECT_EQ(0u, GetTouchCount());
}

TEST_F(TouchInputTest, AccelerationSamplesBelongToTheirInputFrame)
{
	StoreAccelerationSample(0.1f, 0.2f, -1.0f, 10.0);
	StoreAccelerationSample(0.2f, 0.3f, -1.0f, 10.02);
	ASSERT_EQ(2u, GetAccelerationCount());
	Acceleration a;
	ASSERT_TRUE(GetAccelerationEvent(0, a));
	EXPECT_FLOAT_EQ(0, a.deltaTime);
	ASSERT_TRUE(GetAccelerationEvent(1, a));
	EXPECT_NEAR(0.02, a.deltaTime, 1e-5);

	EndTouchFrame();
	EXPECT_EQ(2u, GetAccelerationCount());   // emptied by the next sample, not by the frame
	StoreAccelerationSample(0.5f, 0.0f, -1.0f, 10.1);
	ASSERT_EQ(1u, GetAccelerationCount());
	ASSERT_TRUE(GetAccelerationEvent(0, a));
	EXPECT_NEAR(0.08, a.deltaTime, 1e-5);
	float x, y, z;
	GetAcceleration(x, y, z);
	EXPECT_FLOAT_EQ(0.5f, x);
	ResetAccelerationQueue();
	GetAcceleration(x, y, z);
	EXPECT_FLOAT_EQ(0, x);
	EXPECT_EQ(0u, GetAccelerationCount());
}
}
