#pragma once

class CADisplayLink;
class EAGLContext;
class UIActivityIndicatorView;
class UIImageView;

// Process-wide state of the shell, shared by the application delegate, the
// views and the surface. Main thread only.
struct ShellState
{
	bool osAtLeast30 = false;
	bool osAtLeast31 = false;
	bool osAtLeast50 = false;
	bool osAtLeast60 = false;
	CADisplayLink* displayLink = nullptr;
	bool playerStarted = false;
	bool surfaceRecreation = false;
	bool applicationInactive = false;
	bool accelerometerSample = false;
	int accelerometerCounter = 0;
	UIImageView* splashView = nullptr;
	UIActivityIndicatorView* activityIndicator = nullptr;
	EAGLContext* context = nullptr;
};

ShellState& GetShellState();
// Back to the state at load, for tests that start the shell more than once.
void ResetShellState();
