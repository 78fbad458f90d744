#pragma once
#include <string>
#include <vector>

#include "tools/player/DeviceServiceEvents.h"

// A timeline of device events for a headless run, one event a line:
//   <frame> touch <id> <began|moved|stationary|ended|cancelled> <x> <y> [taps]
//   <frame> vanish <id>            the device loses the touch without an end
//   <frame> accel <x> <y> <z>
//   <frame> orientation <1..6>     the device turns (1 portrait ... 4 landscape left)
//   <frame> resign | become | background | foreground | memory | terminate
//   <frame> clock-set <unix seconds>    the game's clock jumps to that moment
//   <frame> clock-advance <seconds>     the game's clock moves by that much (negative: back)
// and the device services' events of tools/player/DeviceServiceEvents.h.
// Positions are in the view's points. Events of frame k reach the application
// just before its k-th display refresh, in file order. '#' starts a comment.
struct TimelineEvent
{
	enum Kind { kTouch, kVanish, kAccel, kOrientation, kResign, kBecome, kBackground, kForeground, kMemory, kTerminate, kDevice, kClockSet, kClockAdvance };
	int frame = 0;
	int line = 0;   // of the timeline file, from 1
	Kind kind = kTouch;
	int touchID = 0;
	int phase = 0;
	float values[3] = { 0, 0, 0 };
	int taps = 1;
	int orientation = 1;
	double seconds = 0;   // the clock events' moment or step
	// The keyboard, location, notification, banner, web view and authorization events.
	DeviceServiceEvent device;
};

// False with a message naming the line when the text is not a timeline.
bool ParseTimeline(const std::string& text, std::vector<TimelineEvent>& events, std::string& error);

// A timeline file is read whole, up to this many bytes; a larger one is refused.
constexpr size_t kMostTimelineBytes = 1 << 20;
// Reads and parses the file (a pipe too, never a folder); false with a message naming the file.
bool ReadTimelineFile(const std::string& path, std::vector<TimelineEvent>& events, std::string& error);
