#include "PlatformDependent/iPhonePlayer/iPhoneMouseEmulation.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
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
	ShellEngine& engine = *GetShellEngine();
	event = ShellInputEvent();
	float x, y;
	engine.GetMousePosition(x, y);
	float height = GetScreenManagerPtr() ? (float)GetScreenManager().GetHeight() : 0.0f;
	event.mouseX = x;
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
	ShellEngine& engine = *GetShellEngine();
	float dx, dy, scroll;
	engine.GetMouseDelta(dx, dy, scroll);
	if (dx * dx + dy * dy + scroll * scroll > 0.000001f)
	{
		ShellInputEvent event;
		MakeMouseEventFromTouches(event);
		event.type = 2;
		event.button = 0;
		if (engine.GetKey(kMouseButton0KeyCode))
			event.type = 3;
		if (engine.GetKey(kMouseButton0KeyCode + 1))
		{
			event.type = 3;
			event.button |= 1;
		}
		engine.QueueGUIEvent(event);
	}

	for (int button = 0; button < 2; ++button)
	{
		bool held = engine.GetKey(kMouseButton0KeyCode + button);
		if (held != s_LastButtonState[button])
		{
			PostEmulatedMouseButtonEvent(button, held);
			s_LastButtonState[button] = held;
		}
	}
}

void EmulateMouseFromTouches()
{
	ShellEngine& engine = *GetShellEngine();
	unsigned active = GetActiveTouchCount();
	for (unsigned n = 0; n < 3; ++n)
	{
		if (active > n)
			engine.SetKeyState(kMouseButton0KeyCode + n, true);
		else if (s_PreviousActiveTouchCount > n)
			engine.SetKeyState(kMouseButton0KeyCode + n, false);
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
		float meanX = sumX * inverse, meanY = sumY * inverse;
		engine.SetMousePosition(meanX, meanY);
		engine.SetMouseDelta(meanX - s_LastMeanX, meanY - s_LastMeanY, 0);
		s_LastMeanX = meanX;
		s_LastMeanY = meanY;
	}
	PostEmulatedMouseMoveEvent();
}
