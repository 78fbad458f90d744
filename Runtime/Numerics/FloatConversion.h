#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Shared float constants and helpers of the math library. Every value here is
// single precision on purpose: results must match bit for bit across devices.

const float kPI = 3.1415927F;
const float kTwoPI = 6.2831855F;
const float kHalfPI = 1.5707964F;

inline float Abs(float v) { return v < 0.0F ? -v : v; }
inline int Abs(int v) { return v < 0 ? -v : v; }

template<class T> inline T clamp(T v, T lo, T hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

inline float clamp01(float v) { return clamp(v, 0.0F, 1.0F); }

inline float Lerp(float from, float to, float t) { return to * t + from * (1.0F - t); }

inline float Sqr(float v) { return v * v; }

// Degrees to radians as degrees / 360 * 2 * pi, evaluated left to right in float.
inline float Deg2Rad(float degrees) { return degrees / 360.0F * 2.0F * kPI; }
inline float Rad2Deg(float radians) { return radians / 2.0F / kPI * 360.0F; }

inline bool CompareApproximately(float a, float b, float epsilon = 0.000001F)
{
    return Abs(a - b) < epsilon;
}

inline bool IsFinite(float v) { return std::isfinite(v); }

// Whether a cast to int is defined: false for not-a-number and values past an int's range.
inline bool FloatFitsInt(float v) { return v > -2147483904.0F && v < 2147483648.0F; }

// Truncates toward zero as a cast does; where a cast is undefined, values past the range
// saturate and not-a-number gives 0.
inline int SaturateToInt(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0)
        return (int)v;
    if (v > 0.0)
        return 2147483647;
    return v < 0.0 ? -2147483647 - 1 : 0;
}
inline int SaturateToInt(float v) { return SaturateToInt((double)v); }

inline uint32_t FloatBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

inline float FloatFromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

// Float to byte the way colours are packed: clamped to [0, 1], times 255,
// plus 0.5, truncated.
inline uint8_t NormalizedToByte(float v)
{
    return (uint8_t)(clamp01(v) * 255.0F + 0.5F);
}
