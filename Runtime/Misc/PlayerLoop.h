#pragma once
// One frame of the engine, run by the shell once per display refresh.

// Always returns true; a nested call logs an error and does nothing.
bool PlayerLoop();
// Renders one whole frame without presenting it.
void RenderFrameImmediately();
void PresentPreviousFrame();
void UpdateCursorInsideWindow();
void UpdateEndOfFrameCalls();

// The rate the frame-rate limiter gets this frame.
int GetTimeManagerTargetFrameRate();
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
// The shell's display timing is told of every new target rate.
void SetDisplayLinkFrameRateCallback(void (*callback)(int rate));

int GetPlayerFrameCount();
// Back to the state of a fresh process: the next loop presents its own frame.
void ResetPlayerLoopState();
