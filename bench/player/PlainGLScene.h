#pragma once
// The sample scene drawn with plain OpenGL ES calls for this many frames; with
// a path, the last frame is written there as a PNG. Returns an exit status.
int RunPlainGLSampleScene(int frames, const char* pngPath);
