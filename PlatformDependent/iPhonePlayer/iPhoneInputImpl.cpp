/*
 * Collects UIKit touches into a fixed table of slots and keeps a queue of acceleration samples.
 * Touch events update slots and stamp them with the current frame number; EndTouchFrame then
 * carries over held fingers that had no event, advances the number and runs the mouse emulation.
 * GetTouchCount and GetTouch read the slots stamped with the frame just closed, so a new touch
 * becomes visible only after EndTouchFrame. iPhoneInitTouchInput has to run first, since it
 * numbers the slots and starts the frame count.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneMouseEmulation.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Classes/iPhoneShell.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <vector>

namespace
{
struct TouchSlot
{
	Touch touch;
	const UITouch* platformTouch;   // identity only, not retained
	uint32_t frameStamp;
	float timeStamp;
	// An end that came in the same frame as the begin, held back for the next frame; 0 when there
	// is none.
	int32_t pendingEndPhase;
};

TouchSlot s_Slots[kMaxTouchCount];
uint32_t s_InputFrame = 0;

std::vector<Acceleration> s_Accelerations;
float s_Acceleration[3];
double s_LastSampleTime = 0.0;
uint32_t s_LastSampleFrame = 0;

bool IsEnded(int32_t phase) { return phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled; }

bool IsReported(const TouchSlot& slot)
{
	// EndTouchFrame has already advanced the counter: a slot stamped 5 is reported while
	// s_InputFrame is 6.
	return slot.platformTouch && slot.frameStamp == s_InputFrame - 1;
}

void ToEnginePosition(const CGPoint& point, float& x, float& y)
{
	float scale = iPhoneGetContentScale();
	if (GetScreenManagerPtr())
		GetScreenManagerIPhone().ToEnginePoint(scale * point.x, scale * point.y, x, y);
	else
	{
		x = scale * point.x;
		y = -scale * point.y;
	}
}

// Finds the slot of a touch or claims the lowest free one; null when all 16 are taken, and the
// touch is then dropped. A slot whose touch has already ended in this frame is passed over, so a
// reused UITouch pointer starts a new finger.
TouchSlot* FindSlot(const UITouch* t)
{
	for (TouchSlot& s : s_Slots)
		if (s.platformTouch == t && s.pendingEndPhase == 0 && (s.frameStamp < s_InputFrame || !IsEnded(s.touch.phase)))
			return &s;
	for (TouchSlot& s : s_Slots)
		if (!s.platformTouch)
		{
			s.platformTouch = t;
			return &s;
		}
	return nullptr;
}

void UpdatePhase(TouchSlot& slot, const UITouch& t)
{
	int32_t phase = t.phase;
	bool firstEventThisFrame = slot.frameStamp < s_InputFrame;
	if (phase == UITouchPhaseBegan)
	{
		slot.timeStamp = (float)t.timestamp;
		slot.touch.deltaPositionX = slot.touch.deltaPositionY = 0;
		slot.touch.deltaTime = 0;
		slot.touch.tapCount = 0;
		slot.touch.phase = UITouchPhaseBegan;
		slot.pendingEndPhase = 0;
	}
	else if (firstEventThisFrame)
	{
		slot.touch.deltaPositionX = slot.touch.deltaPositionY = 0;
		slot.touch.deltaTime = 0;
		slot.touch.tapCount = 0;
		slot.touch.phase = phase;
		slot.pendingEndPhase = 0;
	}
	else if (IsEnded(phase))
	{
		// Ending at once would hide the begin from readers. A tap that begins and ends in frame 5
		// is reported as begun for frame 5, and EndTouchFrame turns it into ended for frame 6.
		if (slot.touch.phase == UITouchPhaseBegan)
			slot.pendingEndPhase = phase;
		else
			slot.touch.phase = phase;
	}
	else if (phase == UITouchPhaseMoved && slot.touch.phase == UITouchPhaseStationary)
		slot.touch.phase = UITouchPhaseMoved;
}

void UpdateSlot(TouchSlot& slot, const UITouch& t)
{
	// Must come before frameStamp is set below, since it tells the first event of a frame by the
	// old stamp.
	UpdatePhase(slot, t);

	float x, y, px, py;
	ToEnginePosition(t.LocationInView(nullptr), x, y);
	ToEnginePosition(t.PreviousLocationInView(nullptr), px, py);
	slot.touch.positionX = x;
	slot.touch.positionY = y;
	slot.touch.deltaPositionX += x - px;
	slot.touch.deltaPositionY += y - py;
	slot.touch.tapCount = t.tapCount;

	slot.touch.deltaTime += std::max(0.0f, (float)(t.timestamp - slot.timeStamp));
	slot.frameStamp = s_InputFrame;
	slot.timeStamp = (float)t.timestamp;
	if (slot.touch.deltaTime < 0)
		slot.touch.deltaTime = 0;
	if (slot.timeStamp < 0)
		slot.timeStamp = 0;
}

void CancelStaleTouches(const UITouchSet& allTouches)
{
	for (TouchSlot& s : s_Slots)
	{
		if (!s.platformTouch || IsEnded(s.touch.phase) || s.pendingEndPhase != 0)
			continue;
		// A held touch that the system no longer lists may get no end event; without the cancel
		// its finger would stay down.
		if (std::find(allTouches.begin(), allTouches.end(), s.platformTouch) != allTouches.end())
			continue;
		s.touch.phase = UITouchPhaseCancelled;
		WriteLogEntry("Stale touch detected!", 0, "PlatformDependent/iPhonePlayer/iPhoneInputImpl", 238, kError, 0, 0);
	}
}
}

void ResetTouchTable()
{
	for (int i = 0; i < kMaxTouchCount; ++i)
	{
		TouchSlot& s = s_Slots[i];
		s.touch.fingerId = i;
		s.platformTouch = nullptr;
		s.frameStamp = 0;
		s.touch.phase = UITouchPhaseCancelled;
		s.pendingEndPhase = 0;
	}
}

void iPhoneInitTouchInput()
{
	s_InputFrame = 1;
	ResetTouchTable();
	ResetAccelerationQueue();
}

void iPhoneShutdownInput()
{
	ResetTouchTable();
	ResetAccelerationQueue();
	ScreenManagerIPhone::StopOrientationNotifications();
}

void UpdateTouchTableFromEvent(const UITouchSet& touches, const UITouchSet& allTouches)
{
	// Ended slots are freed only in a later frame, so that the end can be reported first, and
	// before FindSlot could match a reused pointer to them.
	for (TouchSlot& s : s_Slots)
		if (s.frameStamp < s_InputFrame && IsEnded(s.touch.phase))
			s.platformTouch = nullptr;

	for (const UITouch* t : touches)
		if (TouchSlot* slot = FindSlot(t))
			UpdateSlot(*slot, *t);

	CancelStaleTouches(allTouches);
}

void EndTouchFrame()
{
	for (TouchSlot& s : s_Slots)
	{
		if (s.frameStamp >= s_InputFrame || !s.platformTouch || IsEnded(s.touch.phase))
			continue;
		if (s.pendingEndPhase != 0)
		{
			s.touch.phase = s.pendingEndPhase;
			s.pendingEndPhase = 0;
		}
		else
			s.touch.phase = UITouchPhaseStationary;
		s.frameStamp = s_InputFrame;
		s.touch.deltaPositionX = s.touch.deltaPositionY = 0;
	}
	// The mouse emulation reads the closed frame, so the counter must advance first.
	++s_InputFrame;
	EmulateMouseFromTouches();
}

unsigned GetTouchCount()
{
	unsigned count = 0;
	for (const TouchSlot& s : s_Slots)
		if (IsReported(s))
			++count;
	return count;
}

// The index counts reported slots, not table places: with slots 0 and 3 reported, index 1 gives
// slot 3.
bool GetTouch(unsigned index, Touch& touch)
{
	unsigned position = 0;
	for (const TouchSlot& s : s_Slots)
	{
		if (!IsReported(s))
			continue;
		if (position++ == index)
		{
			touch = s.touch;
			return true;
		}
	}
	return false;
}

unsigned GetActiveTouchCount()
{
	unsigned count = 0;
	for (const TouchSlot& s : s_Slots)
		if (s.platformTouch && !IsEnded(s.touch.phase))
			++count;
	return count;
}

uint32_t GetInputFrame() { return s_InputFrame; }

void StoreAccelerationSample(float x, float y, float z, double timeStamp)
{
	// The first sample of a new frame drops the older ones; until then they stay readable. The
	// last sample time survives, so the delta spans frames.
	if (s_LastSampleFrame != s_InputFrame)
		ResetAccelerationQueue();
	float deltaTime = s_LastSampleTime > 0 ? (float)(timeStamp - s_LastSampleTime) : 0.0f;
	s_Accelerations.push_back(Acceleration{ x, y, z, deltaTime });
	s_Acceleration[0] = x;
	s_Acceleration[1] = y;
	s_Acceleration[2] = z;
	s_LastSampleTime = timeStamp;
	s_LastSampleFrame = s_InputFrame;
}

void ResetAccelerationQueue()
{
	s_Accelerations.clear();
	s_Acceleration[0] = s_Acceleration[1] = s_Acceleration[2] = 0;
}

void GetAcceleration(float& x, float& y, float& z)
{
	x = s_Acceleration[0];
	y = s_Acceleration[1];
	z = s_Acceleration[2];
}

unsigned GetAccelerationCount() { return (unsigned)s_Accelerations.size(); }

bool GetAccelerationEvent(unsigned index, Acceleration& acceleration)
{
	if (index >= s_Accelerations.size())
		return false;
	acceleration = s_Accelerations[index];
	return true;
}
