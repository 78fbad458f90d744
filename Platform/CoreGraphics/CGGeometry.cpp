/*
 * Provides the identity transform, rotations and exact, tolerance-free comparisons for the
 * geometry records.
 */
#include "Platform/CoreGraphics/CGGeometry.h"
#include <cmath>

const CGAffineTransform CGAffineTransformIdentity;

// The angle is in radians: pi/2 gives about a=0, b=1, c=-1, d=0, which takes (1, 0) to (0, 1).
CGAffineTransform CGAffineTransformMakeRotation(float angle)
{
	CGAffineTransform t;
	t.a = std::cos(angle);
	t.b = std::sin(angle);
	t.c = -std::sin(angle);
	t.d = std::cos(angle);
	return t;
}

bool CGAffineTransformEqualToTransform(const CGAffineTransform& l, const CGAffineTransform& r)
{
	return l.a == r.a && l.b == r.b && l.c == r.c && l.d == r.d && l.tx == r.tx && l.ty == r.ty;
}

bool CGRectEqualToRect(const CGRect& l, const CGRect& r)
{
	return l.origin.x == r.origin.x && l.origin.y == r.origin.y &&
		l.size.width == r.size.width && l.size.height == r.size.height;
}
