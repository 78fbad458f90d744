#pragma once
#include <string>
#include <vector>

// A timeline of device events for a headless run, one event a line:
//   <frame> touch <id> <began|moved|stationary|ended|cancelled> <x> <y> [taps]
//   <frame> vanish <id>            the device loses the touch without an end
//   <frame> accel <x> <y> <z>
//   <frame> orientation <1..6>     the device turns (1 portrait ... 4 landscape left)
//   <frame> resign | become | background | foreground | memory | terminate
// Positions are in the view's points. Events of frame k reach the application
// just before its k-th display refresh, in file order. '#' starts a comment.
struct TimelineEvent
{
	enum Kind { kTouch, kVanish, kAccel, kOrientation, kResign, kBecome, kBackground, kForeground, kMemory, kTerminate };
	int frame = 0;
	Kind kind = kTouch;
	int touchID = 0;
	int phase = 0;
	float values[3] = { 0, 0, 0 };
	int taps = 1;
	int orientation = 1;
};

// False with a message naming the line when the text is not a timeline.
bool ParseTimeline(const std::string& text, std::vector<TimelineEvent>& events, std::string& error);
