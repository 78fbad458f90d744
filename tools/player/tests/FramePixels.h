#pragma once
// Colours at points of a frame that the launcher wrote (RGBA rows from the top of the picture).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct ExpectedPixel
{
	int x, y, r, g, b;
	const char* what;
};

// Each point's red, green and blue within `tolerance` of its expected colour.
inline void ExpectPixels(const std::vector<uint8_t>& rgba, int width, const std::vector<ExpectedPixel>& pixels, int tolerance)
{
	for (const ExpectedPixel& e : pixels)
	{
		const uint8_t* p = &rgba[(size_t(e.y) * width + e.x) * 4];
		EXPECT_NEAR(e.r, p[0], tolerance) << e.what;
		EXPECT_NEAR(e.g, p[1], tolerance) << e.what;
		EXPECT_NEAR(e.b, p[2], tolerance) << e.what;
	}
}
