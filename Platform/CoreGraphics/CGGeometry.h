#pragma once

// Plain geometry records of the device's drawing framework, in points.

struct CGPoint { float x = 0, y = 0; };
struct CGSize { float width = 0, height = 0; };
struct CGRect
{
	CGPoint origin;
	CGSize size;
};

// a b 0 / c d 0 / tx ty 1, applied to row vectors as the device does.
struct CGAffineTransform
{
	float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

inline CGPoint CGPointMake(float x, float y) { CGPoint p; p.x = x; p.y = y; return p; }
inline CGRect CGRectMake(float x, float y, float w, float h)
{
	CGRect r;
	r.origin.x = x; r.origin.y = y; r.size.width = w; r.size.height = h;
	return r;
}

extern const CGAffineTransform CGAffineTransformIdentity;
CGAffineTransform CGAffineTransformMakeRotation(float angle);
bool CGAffineTransformEqualToTransform(const CGAffineTransform& l, const CGAffineTransform& r);
bool CGRectEqualToRect(const CGRect& l, const CGRect& r);
