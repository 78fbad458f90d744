/*
 * Does the layer's side of a present. BeginPresent records size and number and decides whether
 * pixels are wanted; the caller fills the buffer, then DidPresent commits the count and calls the
 * shared observer.
 */
#include "Platform/QuartzCore/CALayer.h"
#include <cmath>

const char* const CAEAGLLayer::kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const CAEAGLLayer::kEAGLColorFormatRGB565 = "EAGLColorFormatRGB565";

static CAEAGLLayer::PresentObserver s_PresentObserver;
static int s_ObservedEvery = 1;

static bool ObserverWants(int presentNumber)
{
	// Numbers start at 1, so with every = 3 the remainders pick 1, 4 and 7.
	return s_PresentObserver && (presentNumber - 1) % s_ObservedEvery == 0;
}

int CAEAGLLayer::GetDrawableWidth() const
{
	return (int)std::lround(bounds.size.width * contentsScale);
}

int CAEAGLLayer::GetDrawableHeight() const
{
	return (int)std::lround(bounds.size.height * contentsScale);
}

uint8_t* CAEAGLLayer::BeginPresent(int width, int height)
{
	m_LastPresented.width = width;
	m_LastPresented.height = height;
	// Provisional: the count moves only in DidPresent, so a present that is begun but not finished
	// leaves its number free.
	m_LastPresented.number = m_PresentCount + 1;
	if (!m_KeepsPixels && !ObserverWants(m_LastPresented.number))
	{
		// Clearing keeps the capacity for a later frame that is read.
		m_LastPresented.rgba.clear();
		return nullptr;
	}
	// Same size as the last read frame: neither allocated nor filled again.
	m_LastPresented.rgba.resize((size_t)width * height * 4);
	return m_LastPresented.rgba.data();
}

void CAEAGLLayer::DidPresent()
{
	m_PresentCount = m_LastPresented.number;
	if (ObserverWants(m_PresentCount) && !m_LastPresented.rgba.empty())
		s_PresentObserver(m_LastPresented);
}

void CAEAGLLayer::SetPresentObserver(PresentObserver observer, int every)
{
	s_PresentObserver = std::move(observer);
	s_ObservedEvery = every > 0 ? every : 1;
}
