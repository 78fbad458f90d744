#pragma once
// Pointer and typed input for the movie player's cases: the physics and input managers
// (the runtime registers their classes), touches through the device's touch table and
// the typed string.

#include <string>

enum class SwfFinger { Began = 0, Moved = 1, Stationary = 2, Ended = 3 };

// Once per process, after the runtime started.
void EnsureSwfInputScene();

// Finger `id` at (x, y) screen pixels from the bottom left, for the next frame.
void SwfTouch(int id, SwfFinger phase, float x, float y);
// Mouse position (screen pixels from the bottom left) and left button from the next
// frame on, over what the touches' mouse emulation writes.
void SwfMouse(float x, float y, bool down);
// The characters typed in the next frame.
void SwfTyped(const std::string& text);
// The script part of one frame with the input given since the last one; ended fingers
// leave afterwards and the typed string is cleared.
void RunSwfInputFrame(double seconds);
