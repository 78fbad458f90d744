#include "InputFixture.h"

namespace
{
class MouseEmulationTest : public InputFixture
{
protected:
	// The GUI events of one frame as "type/button/click" words.
	std::string Frame()
	{
		engine.guiEvents.clear();
		EndTouchFrame();
		std::string out;
		for (const ShellInputEvent& e : engine.guiEvents)
			out += std::to_string(e.type) + "/" + std::to_string(e.button) + "/" + std::to_string(e.clickCount) + " ";
		GetInputManager().NextFrame();
		return out;
	}
	std::string Buttons()
	{
		std::string out;
		for (int key = 323; key <= 325; ++key)
			out += GetInputManager().GetKey(key) ? "1" : "0";
		return out;
	}
};

TEST_F(MouseEmulationTest, ATapHoldsButtonZeroForOneFrame)
{
	UITouch* f = Finger();
	Send(UITouchPhaseBegan, { f }, 100, 200, 1.0);
	Send(UITouchPhaseEnded, { f }, 100, 200, 1.05);
	// A new touch at a new place: the drag comes first, then the press.
	EXPECT_EQ("3/0/1 0/0/1 ", Frame());
	EXPECT_EQ("100", Buttons());
	EXPECT_EQ("1/0/1 ", Frame());
	EXPECT_EQ("000", Buttons());
	EXPECT_EQ("", Frame());
}

TEST_F(MouseEmulationTest, DraggingPostsOneDragPerMovedFrameAndLiftingReleases)
{
	UITouch* f = Finger();
	Send(UITouchPhaseBegan, { f }, 100, 200, 1.0);
	Frame();
	Send(UITouchPhaseMoved, { f }, 110, 200, 1.1);
	EXPECT_EQ("3/0/1 ", Frame());
	float x = GetInputManager().m_MousePosition[0], y = GetInputManager().m_MousePosition[1];
	EXPECT_FLOAT_EQ(220, x);
	EXPECT_FLOAT_EQ(960 - 400, y);
	EXPECT_EQ("", Frame());   // stationary: nothing moved
	Send(UITouchPhaseEnded, { f }, 110, 200, 1.2);
	EXPECT_EQ("1/0/1 ", Frame());
	x = GetInputManager().m_MousePosition[0];
	EXPECT_FLOAT_EQ(220, x);   // stays at the last mean
}

TEST_F(MouseEmulationTest, TouchCountsPressButtonsAndTwoFingersDragWithTheSecondButtonBit)
{
	UITouch* a = Finger();
	UITouch* b = Finger();
	UITouch* c = Finger();
	Send(UITouchPhaseBegan, { a }, 0, 0, 1.0);
	Send(UITouchPhaseBegan, { b }, 100, 100, 1.0);
	EXPECT_EQ("3/1/1 0/0/1 0/1/1 ", Frame());
	EXPECT_EQ("110", Buttons());
	float x = GetInputManager().m_MousePosition[0], y = GetInputManager().m_MousePosition[1];
	EXPECT_FLOAT_EQ(100, x);
	EXPECT_FLOAT_EQ(960 - 100, y);
	// The GUI counts y from the top edge.
	EXPECT_FLOAT_EQ(100, engine.guiEvents[0].mouseY);

	Send(UITouchPhaseBegan, { c }, 200, 200, 1.1, 2);
	std::string events = Frame();
	EXPECT_EQ("111", Buttons());
	EXPECT_EQ("3/1/2 ", events);   // no event for the third button; click count from the taps

	// Lifting moves the mean of the frame's touches; the buttons are already up
	// when the move is posted.
	Send(UITouchPhaseEnded, { a, b, c }, 50, 50, 1.2);
	EXPECT_EQ("2/0/1 1/0/1 1/1/1 ", Frame());
	EXPECT_EQ("000", Buttons());
}

TEST_F(MouseEmulationTest, ATouchAtTheBottomEdgeGivesTheScreenHeight)
{
	UITouch* f = Finger();
	Send(UITouchPhaseBegan, { f }, 10, 480, 1.0);
	Frame();
	engine.guiEvents.clear();
	ShellInputEvent e;
	MakeMouseEventFromTouches(e);
	EXPECT_FLOAT_EQ(960, e.mouseY);
	EXPECT_FLOAT_EQ(1.0f, e.pressure);
}
}
