#pragma once
// The frames of a capture file (GLFrames.h) drawn with plain OpenGL ES calls: all but the last
// `measuredFrames` untimed, then those, printing the CPU seconds (all threads) they took, their
// drawing finished at both ends; with a PNG path, the last frame is written there. Returns an
// exit status.
int RunGLFrameReplay(const char* capturePath, int measuredFrames, const char* pngPath);
