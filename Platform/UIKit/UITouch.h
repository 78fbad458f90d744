#pragma once
#include "Platform/CoreGraphics/CGGeometry.h"
#include <vector>

enum UITouchPhase
{
	UITouchPhaseBegan = 0,
	UITouchPhaseMoved = 1,
	UITouchPhaseStationary = 2,
	UITouchPhaseEnded = 3,
	UITouchPhaseCancelled = 4
};

// One finger on the screen. Its identity (the object's address) stays the same
// from its beginning to its end. Locations are in the view's points.
class UITouch
{
public:
	UITouchPhase phase = UITouchPhaseBegan;
	CGPoint location;
	CGPoint previousLocation;
	int tapCount = 1;
	double timestamp = 0.0;

	CGPoint LocationInView(const class UIView*) const { return location; }
	CGPoint PreviousLocationInView(const class UIView*) const { return previousLocation; }
};

typedef std::vector<UITouch*> UITouchSet;

class UIEvent
{
public:
	UITouchSet allTouches;
};
