#pragma once
// The sample scene drawn with plain OpenGL ES calls for this many frames, with the
// player's movie-layer clears and draws read from a capture file when one is given
// (frame n replays captured frame n modulo their count); with a PNG path, the last
// frame is written there. Returns an exit status.
int RunPlainGLSampleScene(int frames, const char* capturePath, const char* pngPath);
