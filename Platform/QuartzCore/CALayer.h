#pragma once
#include "Platform/CoreGraphics/CGGeometry.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CALayer
{
public:
	virtual ~CALayer() {}
	CGRect bounds;
	bool opaque = false;
	float contentsScale = 1.0f;
};

// An image that the drawable showed: RGBA bytes, rows from the bottom up as
// OpenGL ES reads them. The pixels are empty when nobody asked for them.
struct CAPresentedImage
{
	int width = 0;
	int height = 0;
	int number = 0;   // 1 for the layer's first present
	std::vector<uint8_t> rgba;
};

// The layer that shows an OpenGL ES renderbuffer. On the host nothing is on a
// screen, and reading a frame back costs more than drawing it: a present reads
// the pixels only when the layer keeps them or the observer wants that frame.
class CAEAGLLayer : public CALayer
{
public:
	// The observer may take the image's pixels (move them out): the layer then reads the next
	// wanted present into a buffer of its own again, and the last presented image has none.
	typedef std::function<void(CAPresentedImage&)> PresentObserver;

	static const char* const kEAGLColorFormatRGBA8;
	static const char* const kEAGLColorFormatRGB565;

	struct DrawableProperties
	{
		bool retainedBacking = false;
		std::string colorFormat = kEAGLColorFormatRGBA8;
	};
	DrawableProperties drawableProperties;

	// Drawable size in pixels: the bounds times the contents scale.
	int GetDrawableWidth() const;
	int GetDrawableHeight() const;

	// Starts the next present at this size. Returns where its RGBA pixels go
	// (a buffer reused from frame to frame), or null when nobody wants them.
	// DidPresent then counts it and shows it to the observer.
	uint8_t* BeginPresent(int width, int height);
	void DidPresent();

	// Size and number of the last present, with its pixels if they were read.
	const CAPresentedImage& GetLastPresentedImage() const { return m_LastPresented; }
	int GetPresentCount() const { return m_PresentCount; }
	// Read every present back and keep it (tests that look at the pixels).
	void SetKeepsPresentedPixels(bool keep) { m_KeepsPixels = keep; }

	// One observer for every layer (the launcher writes the frames with it):
	// it sees presents 1, 1 + every, 1 + 2 * every, ... with their pixels.
	static void SetPresentObserver(PresentObserver observer, int every = 1);

private:
	CAPresentedImage m_LastPresented;
	int m_PresentCount = 0;
	bool m_KeepsPixels = false;
};
