/*
 * Takes a requested picture of the player's window and stores it as a PNG without holding up the
 * caller for the file write. RequestScreenshot only notes a path and a factor; a later
 * CaptureScreenshot consumes that note, reads the pixels and passes a heap-allocated job to the
 * writer thread. The pending state has no lock, so requests and captures belong on one thread.
 */
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/ScreenshotPNG.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
struct CapturedImage
{
	int width = 0, height = 0;
	std::vector<uint8_t> rgba;   // rows from the bottom up
};

struct WriterJob
{
	std::string path;
	CapturedImage image;
};

// Not owned: whoever sets it keeps it alive until another renderer or null replaces it.
ScreenshotRenderer* s_Renderer = nullptr;
bool s_Pending = false;
std::string s_PendingPath;
int s_PendingFactor = 0;
Thread s_Writer;

// Runs on the writer thread, which owns the job from here on and deletes it whether or not the
// file was stored.
void* WriteScreenshot(void* userData)
{
	WriterJob* job = static_cast<WriterJob*>(userData);
	if (!SaveRGBAAsPNG(job->path, job->image.width, job->image.height, job->image.rgba.data()))
		ErrorString("Failed to store screen shot");
	delete job;
	return nullptr;
}

// Whether the ".." parts of a relative path climb above the folder it starts in.
bool LeavesItsFolder(const std::string& relativePath)
{
	int depth = 0;
	size_t start = 0;
	while (start <= relativePath.size())
	{
		size_t end = relativePath.find('/', start);
		if (end == std::string::npos)
			end = relativePath.size();
		std::string part = relativePath.substr(start, end - start);
		if (part == "..")
			--depth;
		else if (!part.empty() && part != ".")
			++depth;
		// Tested after each part, so a later descent cannot make up for a climb: "a/../b" goes 1,
		// 0, 1 and passes, while "../a" stops at -1.
		if (depth < 0)
			return true;
		start = end + 1;
	}
	return false;
}

bool CaptureSingle(int x, int y, CapturedImage& image)
{
	image.rgba.resize((size_t)image.width * image.height * 4);
	return GetGfxDevice().ReadScreenPixels(x, y, image.width, image.height, image.rgba.data());
}

void CaptureSupersampled(int x, int y, int width, int height, int n, CapturedImage& result)
{
	result.width = width * n;
	result.height = height * n;
	// Widened before multiplying: 2048 x 1536 at factor 16 needs 3,221,225,472 bytes, more than an
	// int holds.
	result.rgba.resize((size_t)result.width * result.height * 4);
	std::vector<uint8_t> pass((size_t)width * height * 4);

	s_Renderer->BeginSupersampledCapture(n);
	for (int i = 0; i < n; ++i)
		for (int j = 0; j < n; ++j)
		{
			s_Renderer->RenderSupersampledPass(i, j, n);
			GetGfxDevice().ReadScreenPixels(x, y, width, height, pass.data());
			for (int py = 0; py < height; ++py)
				for (int px = 0; px < width; ++px)
				{
					const uint8_t* src = &pass[((size_t)py * width + px) * 4];
					// Each pass supplies one sub-pixel of every n x n block. With n = 2 and width
					// 100, pass (1, 0) puts pixel px 3, py 5 at row 11, column 6 of the 200-wide
					// result.
					uint8_t* dst = &result.rgba[((size_t)(n * py + i) * result.width + (n * px + j)) * 4];
					std::copy(src, src + 4, dst);
				}
		}
	s_Renderer->EndSupersampledCapture();
}
}

void SetScreenshotRenderer(ScreenshotRenderer* renderer) { s_Renderer = renderer; }

void RequestScreenshot(const std::string& fileName, int sizeFactor)
{
	if (LeavesItsFolder(fileName))
	{
		ErrorString("Screenshot file name '" + fileName + "' leaves the Documents folder");
		return;
	}
	s_PendingPath = AppendPathName(GetDocumentsFolder(), fileName);
	s_PendingFactor = std::clamp(sizeFactor, 0, 16);
	// There is one pending slot, so a second request before the capture replaces the first.
	s_Pending = true;
}

bool IsScreenshotRequested() { return s_Pending; }

void CaptureScreenshot()
{
	// Without a renderer or device the request stays pending for a later call.
	if (!s_Pending || !s_Renderer || !GetGfxDevicePtr())
		return;
	float fx, fy, fw, fh;
	s_Renderer->GetWindowRect(fx, fy, fw, fh);
	int x = (int)fx, y = (int)fy, width = (int)fw, height = (int)fh;
	// Factors 0 and 1 both mean a plain capture; n from 2 to 16 costs n * n renderings.
	int n = s_PendingFactor < 2 ? 1 : s_PendingFactor;

	WriterJob* job = new WriterJob();
	job->path = s_PendingPath;
	// Cleared before anything can fail, so a failed capture is not tried again on the next call.
	s_Pending = false;
	s_PendingPath.clear();
	if (width <= 0 || height <= 0)
	{
		delete job;
		ErrorString("Failed to capture screen shot");
		return;
	}
	if (n == 1)
	{
		job->image.width = width;
		job->image.height = height;
		if (!CaptureSingle(x, y, job->image))
		{
			delete job;
			ErrorString("Failed to capture screen shot");
			return;
		}
	}
	else
		CaptureSupersampled(x, y, width, height, n, job->image);

	// One Thread object serves all captures, so this blocks until the previous file is finished.
	s_Writer.WaitForExit(true);
	if (!s_Writer.Run(WriteScreenshot, job))
	{
		// The thread never started, so the job still belongs to this function.
		delete job;
		ErrorString("Failed to store screen shot");
	}
}

void WaitForScreenshotWriter()
{
	s_Writer.WaitForExit(true);
}
