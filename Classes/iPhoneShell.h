#pragma once
#include "Platform/UIKit/UITouch.h"

#include <cstdint>
#include <vector>

class GfxDevice;

// The plain functions through which the shell and the engine meet.

// Engine start and frame
// Ends the process with status 1 when a step fails (false is returned only
// where the exit function lets the process live on).
bool iPhoneStartEngine(const char* bundlePath);
void iPhoneStartPlayer();
void iPhoneUpdateInput();
void iPhonePlayerLoopStep();
void iPhoneFinishRendering();
void iPhonePlayerPause(bool pause);
void iPhonePlayerQuit();

// Graphics device and present
GfxDevice* iPhoneCreateGfxDevice();
void iPhonePresentFrame();
int GetDisplayTargetFrameRate();
int GetQualityAntiAliasing(int defaultValue);
bool HasGLExtension(const char* name);
bool iPhoneScreenshotPending();
void iPhoneCaptureScreenshot();
void iPhoneSetContentScale(float scale);
float iPhoneGetContentScale();

// Orientation and settings
int iPhoneOrientationToMask(int code, unsigned* outMask);
bool iPhoneIsGLESAPISupported(int api);
// Limits the contexts the shell tries to one API (1 or 2); 0 tries API 2,
// then API 1. The launcher sets it before the player starts.
void iPhoneSetRequestedGLESAPI(int api);
int iPhoneGetRequestedOrientation();
void iPhoneSetCurrentOrientation(int code);
bool iPhoneIsOrientationEnabled(unsigned maskBit);
int GetAccelerometerFrequency();
int GetActivityIndicatorStyle();
bool GetUseOSAutorotation();
bool GetUse32BitDisplayBuffer();
int GetTargetResolutionSetting();

// Input
void iPhoneTouchesBegan(const UITouchSet& touches, UIEvent* event);
void iPhoneTouchesMoved(const UITouchSet& touches, UIEvent* event);
void iPhoneTouchesEnded(const UITouchSet& touches, UIEvent* event);
void iPhoneTouchesCancelled(const UITouchSet& touches, UIEvent* event);
void iPhoneAccelerometerEvent(float x, float y, float z, double timeStamp);

// Notifications, handed on to the platform layer's queues and records unchanged.
struct PropertyList;
struct UILocalNotification;
void iPhoneDidReceiveLocalNotification(const UILocalNotification& notification);
void iPhoneDidReceiveRemoteNotification(const PropertyList& payload);
void iPhoneDidRegisterForRemoteNotifications(const std::vector<uint8_t>& token);
// Null for an error without a description.
void iPhoneDidFailToRegisterForRemoteNotifications(const char* localizedDescription);

// Motion sensors. The host has no motion framework, so the record stays at
// zero with an identity attitude.
struct MotionRecord
{
	float gyroRotationRate[3];
	float gravity[3];
	float rotationRate[3];
	float userAcceleration[3];
	float attitude[4];
};
extern bool EnableMotionSensorsAtStart;
void StartCoreMotion();
void UpdateMotionSensors();
const MotionRecord& GetMotionRecord();

// How the process ends (tests replace it to stay alive).
typedef void (*ShellExitFunction)(int status);
void SetShellExitFunction(ShellExitFunction exitFunction);
void ResetShellInterface();
