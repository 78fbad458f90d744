#include "Platform/QuartzCore/CALayer.h"
#include <cmath>

const char* const CAEAGLLayer::kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const CAEAGLLayer::kEAGLColorFormatRGB565 = "EAGLColorFormatRGB565";

static CAEAGLLayer::PresentObserver s_PresentObserver;

int CAEAGLLayer::GetDrawableWidth() const
{
	return (int)std::lround(bounds.size.width * contentsScale);
}

int CAEAGLLayer::GetDrawableHeight() const
{
	return (int)std::lround(bounds.size.height * contentsScale);
}

void CAEAGLLayer::DidPresent(const CAPresentedImage& image)
{
	m_LastPresented = image;
	++m_PresentCount;
	if (s_PresentObserver)
		s_PresentObserver(image);
}

void CAEAGLLayer::SetPresentObserver(PresentObserver observer)
{
	s_PresentObserver = std::move(observer);
}
