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
// OpenGL ES reads them.
struct CAPresentedImage
{
	int width = 0;
	int height = 0;
	std::vector<uint8_t> rgba;
};

// The layer that shows an OpenGL ES renderbuffer. On the host nothing is on a
// screen: each presented image is kept and handed to an observer.
class CAEAGLLayer : public CALayer
{
public:
	typedef std::function<void(const CAPresentedImage&)> PresentObserver;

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

	void DidPresent(const CAPresentedImage& image);
	const CAPresentedImage& GetLastPresentedImage() const { return m_LastPresented; }
	int GetPresentCount() const { return m_PresentCount; }

	// One observer for every layer (the launcher writes the frames with it).
	static void SetPresentObserver(PresentObserver observer);

private:
	CAPresentedImage m_LastPresented;
	int m_PresentCount = 0;
};
