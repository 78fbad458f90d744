/*
 * Blends packed colours without unpacking each channel, and gives planar directions, where a zero
 * vector stays zero instead of dividing by zero.
 */
#include "Runtime/Filters/Misc/ColorUtility.h"

#include <cmath>

uint32_t LerpColorBytes(uint32_t a, uint32_t b, uint32_t t)
{
    auto lo = [](uint32_t x) { return x & 0x00FF00FFu; };
    auto hi = [](uint32_t x) { return x & 0xFF00FF00u; };
    // The high channels are shifted down before the multiply so that t carries them back up; t =
    // 256 gives b exactly.
    const uint32_t high = (hi(a) + t * (lo(b >> 8) - (hi(a) >> 8))) & 0xFF00FF00u;
    const uint32_t low = (lo(a) + ((t * (lo(b) - lo(a))) >> 8)) & 0x00FF00FFu;
    return high | low;
}

Vector2f Normalize2D(const Vector2f& v)
{
    const float lengthSquared = v.x * v.x + v.y * v.y;
    const float s = lengthSquared > 0 ? 1.0F / std::sqrt(lengthSquared) : 0.0F;
    return Vector2f(v.x * s, v.y * s);
}

Vector2f CrossProductScaled2D(const Vector3f& a, const Vector3f& b, float length)
{
    Vector2f c(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z);
    Vector2f n = Normalize2D(c);
    return Vector2f(n.x * length, n.y * length);
}
