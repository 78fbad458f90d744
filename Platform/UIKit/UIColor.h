#pragma once

// A colour in float channels, 0 to 1.
struct UIColor
{
	float red = 0, green = 0, blue = 0, alpha = 0;

	static UIColor Clear() { return UIColor(); }
	static UIColor FromRGBA(float r, float g, float b, float a) { return UIColor{ r, g, b, a }; }
};
