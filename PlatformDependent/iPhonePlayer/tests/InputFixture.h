#pragma once
#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneMouseEmulation.h"
#include "Classes/iPhoneShell.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/fixtures/LogCapture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A 320 by 480 point screen at scale 2 (640 by 960 pixels) with a fresh touch
// table; fingers are UITouch objects the test moves itself.
class InputFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SetShellEngine(&engine);
		engine.InstallInputManager();
		InitScreenManager();
		GetScreenManagerIPhone().SetSurfaceSize(640, 960);
		iPhoneSetContentScale(2.0f);
		iPhoneInitTouchInput();
		ResetMouseEmulation();
		m_Log.Clear();
	}
	void TearDown() override
	{
		CleanupScreenManager();
		iPhoneSetContentScale(1.0f);
		SetShellEngine(nullptr);
	}

	UITouch* Finger()
	{
		fingers.push_back(std::make_unique<UITouch>());
		return fingers.back().get();
	}

	// One platform event: the given touches in the given phase at a point of
	// the view; every finger that has not ended is in the event's set.
	void Send(UITouchPhase phase, std::initializer_list<UITouch*> touches, float x, float y, double time, int taps = 1)
	{
		for (UITouch* t : touches)
		{
			t->previousLocation = phase == UITouchPhaseBegan ? CGPointMake(x, y) : t->location;
			t->location = CGPointMake(x, y);
			t->phase = phase;
			t->timestamp = time;
			t->tapCount = taps;
			if (phase == UITouchPhaseBegan)
				live.push_back(t);
		}
		UIEvent event;
		event.allTouches = live;
		UpdateTouchTableFromEvent(UITouchSet(touches), event.allTouches);
		if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled)
			for (UITouch* t : touches)
				live.erase(std::remove(live.begin(), live.end(), t), live.end());
	}

	void Forget(UITouch* t) { live.erase(std::remove(live.begin(), live.end(), t), live.end()); }

	Touch Reported(unsigned index)
	{
		Touch t = {};
		EXPECT_TRUE(GetTouch(index, t)) << index;
		return t;
	}

	// The error entries logged since the last Clear of m_Log.
	std::vector<std::string> Errors() const
	{
		std::vector<std::string> errors;
		for (const LogCapture::Entry& entry : m_Log.Entries())
			if (entry.mode & kError)
				errors.push_back(entry.message);
		return errors;
	}

	LogCapture m_Log;
	MinimalShellEngine engine;
	std::vector<std::unique_ptr<UITouch>> fingers;
	UITouchSet live;
};
