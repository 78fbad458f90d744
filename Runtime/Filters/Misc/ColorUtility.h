#pragma once
// Small numeric helpers of colour gradients and stretched billboards.

#include <cstdint>

#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Vector3.h"

// Blends two packed RGBA colours, two channels at a time, by t/256 of the difference.
uint32_t LerpColorBytes(uint32_t a, uint32_t b, uint32_t t);
Vector2f Normalize2D(const Vector2f& v);
// The x and y of a x b, normalized and scaled to length.
Vector2f CrossProductScaled2D(const Vector3f& a, const Vector3f& b, float length);
