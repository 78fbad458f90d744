/*
 * Offers touches and acceleration samples to the player: events fill the table, and EndTouchFrame
 * closes a frame for GetTouch to read.
 */
#pragma once
#include "Platform/UIKit/UITouch.h"
#include <cstdint>

// One touch as scripts read it.
struct Touch
{
	// The slot's place in the table, 0 to 15, reused by later touches.
	int32_t fingerId;
	float positionX;    // pixels from the left edge
	float positionY;    // pixels from the bottom edge
	float deltaPositionX;
	float deltaPositionY;
	float deltaTime;
	int32_t tapCount;
	int32_t phase;      // UITouchPhase values
};

struct Acceleration
{
	float x, y, z;
	// Time since the previous sample, even one from an earlier frame; 0 for the first.
	float deltaTime;
};

enum { kMaxTouchCount = 16 };

void ResetTouchTable();
void iPhoneInitTouchInput();
void iPhoneShutdownInput();

void UpdateTouchTableFromEvent(const UITouchSet& touches, const UITouchSet& allTouches);
void EndTouchFrame();

unsigned GetTouchCount();
bool GetTouch(unsigned index, Touch& touch);
unsigned GetActiveTouchCount();
uint32_t GetInputFrame();

void StoreAccelerationSample(float x, float y, float z, double timeStamp);
void ResetAccelerationQueue();
void GetAcceleration(float& x, float& y, float& z);
unsigned GetAccelerationCount();
bool GetAccelerationEvent(unsigned index, Acceleration& acceleration);
