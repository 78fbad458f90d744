/*
 * Makes touches act as a mouse. When a touch frame has closed, EmulateMouseFromTouches writes
 * buttons, position and movement into the input manager, then PostEmulatedMouseMoveEvent reads
 * them back and queues GUI events for the shell. The remembered touch count, mean position and
 * button states let the next call work out what has changed.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneMouseEmulation.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Input/InputManager.h"
#include <algorithm>

namespace
{
unsigned s_PreviousActiveTouchCount = 0;
float s_LastMeanX = 0, s_LastMeanY = 0;
bool s_LastButtonState[2] = { false, false };
}

void ResetMouseEmulation()
{
	s_PreviousActiveTouchCount = 0;
	s_LastMeanX = s_LastMeanY = 0;
	s_LastButtonState[0] = s_LastButtonState[1] = false;
}

void MakeMouseEventFromTouches(ShellInputEvent& event)
{
	const InputManager& input = GetInputManager();
	event = ShellInputEvent();
	float x = input.m_MousePosition[0], y = input.m_MousePosition[1];
	float height = GetScreenManagerPtr() ? (float)GetScreenManager().GetHeight() : 0.0f;
	event.mouseX = x;
	// GUI events count y from the top, the input manager from the bottom: y 100 on a height of 480
	// becomes 380.
	event.mouseY = height - y;
	event.pressure = 1.0f;

	int clickCount = 1;
	unsigned active = GetActiveTouchCount();
	Touch touch;
	for (unsigned i = 0; i < active; ++i)
		if (GetTouch(i, touch))
			clickCount = std::max(clickCount, (int)touch.tapCount);
	event.clickCount = clickCount;
}

void PostEmulatedMouseButtonEvent(int button, bool down)
{
	ShellInputEvent event;
	MakeMouseEventFromTouches(event);
	event.button = button;
	event.type = down ? 0 : 1;
	GetShellEngine()->QueueGUIEvent(event);
}

void PostEmulatedMouseMoveEvent()
{
	const InputManager& input = GetInputManager();
	const float* delta = input.m_MouseDelta;
	// This is a squared length, so movement must exceed 0.001 to be posted.
	if (delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2] > 0.000001f)
	{
		ShellInputEvent event;
		MakeMouseEventFromTouches(event);
		event.type = 2;
		event.button = 0;
		if (input.GetKey(kMouseButton0KeyCode))
			event.type = 3;
		if (input.GetKey(kMouseButton0KeyCode + 1))
		{
			event.type = 3;
			event.button |= 1;
		}
		GetShellEngine()->QueueGUIEvent(event);
	}

	for (int button = 0; button < 2; ++button)
	{
		bool held = input.GetKey(kMouseButton0KeyCode + button);
		// Compared with the last posted state, so holding a button queues one event, not one per
		// frame.
		if (held != s_LastButtonState[button])
		{
			PostEmulatedMouseButtonEvent(button, held);
			s_LastButtonState[button] = held;
		}
	}
}

void EmulateMouseFromTouches()
{
	InputManager* inputPtr = GetInputManagerPtr();
	if (!inputPtr)
		return;
	InputManager& input = *inputPtr;
	unsigned active = GetActiveTouchCount();
	for (unsigned n = 0; n < 3; ++n)
	{
		// Button n is held while more than n touches are active: going from two to one releases
		// only button 1. Keys that no touch had pressed are left alone.
		if (active > n)
			input.SetKeyState(kMouseButton0KeyCode + n, true);
		else if (s_PreviousActiveTouchCount > n)
			input.SetKeyState(kMouseButton0KeyCode + n, false);
	}
	s_PreviousActiveTouchCount = active;

	unsigned count = GetTouchCount();
	float sumX = 0, sumY = 0;
	Touch touch;
	for (unsigned i = 0; i < count; ++i)
		if (GetTouch(i, touch))
		{
			sumX += touch.positionX;
			sumY += touch.positionY;
		}
	if (count != 0)
	{
		float inverse = 1.0f / count;
		// With several fingers the pointer is at their mean: (100, 200) and (300, 400) give (200,
		// 300).
		float meanX = sumX * inverse, meanY = sumY * inverse;
		input.m_MousePosition[0] = meanX;
		input.m_MousePosition[1] = meanY;
		input.m_MouseDelta[0] = meanX - s_LastMeanX;
		input.m_MouseDelta[1] = meanY - s_LastMeanY;
		input.m_MouseDelta[2] = 0;
		s_LastMeanX = meanX;
		s_LastMeanY = meanY;
	}
	PostEmulatedMouseMoveEvent();
}
