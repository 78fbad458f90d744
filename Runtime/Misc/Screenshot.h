#pragma once
#include <string>

// What a capture needs of the renderer: the window rectangle that the player
// draws, and for a supersampled capture the saving of cameras and textures,
// one rendering of every camera (and the GUI) per sub-pixel pass, and the
// restoring afterwards.
class ScreenshotRenderer
{
public:
	virtual ~ScreenshotRenderer() {}
	virtual void GetWindowRect(float& x, float& y, float& width, float& height) = 0;
	virtual void BeginSupersampledCapture(int factor) = 0;
	virtual void RenderSupersampledPass(int row, int column, int factor) = 0;
	virtual void EndSupersampledCapture() = 0;
};

void SetScreenshotRenderer(ScreenshotRenderer* renderer);

// The file lands in the Documents folder; a name whose ".." parts climb out of it
// is refused. The size factor is clamped to 0..16.
void RequestScreenshot(const std::string& fileName, int sizeFactor);
bool IsScreenshotRequested();
// Takes the pending screenshot from the current render target and hands it to
// the writer thread; does nothing when none is pending.
void CaptureScreenshot();
// Waits until the writer thread has finished the file being written.
void WaitForScreenshotWriter();
