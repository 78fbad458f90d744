#pragma once
#include "PlatformDependent/iPhonePlayer/ShellEngine.h"

// Mouse buttons 0 to 2 as key codes.
enum { kMouseButton0KeyCode = 323 };

void EmulateMouseFromTouches();
void PostEmulatedMouseMoveEvent();
void PostEmulatedMouseButtonEvent(int button, bool down);
void MakeMouseEventFromTouches(ShellInputEvent& event);
// Back to the state at load (tests, and a player started again).
void ResetMouseEmulation();
