#pragma once
// The room suite's host: the widget kit's host plus audio, the movie player's shaders, the
// room's movie and a seed for the scripts' random numbers.

void RegisterRoomSuiteClasses();

// Once per process, after the runtime started.
void EnsureRoomScene();
