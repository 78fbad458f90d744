/*
 * Two-component float vector with component-wise arithmetic, constants and length helpers, all
 * inline. The compound operators change the object in place, while the free operators return new
 * values. Lengths and approximate comparison are both built on Dot through SqrMagnitude.
 */
#pragma once

#include "Runtime/Numerics/FloatConversion.h"

#include <limits>

struct Vector2f
{
    float x, y;

    constexpr Vector2f() : x(0.0F), y(0.0F) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    /* Indexes from the address of x, so y must stay declared directly after it, and i must be 0 or
       1. */
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    /* Exact comparison: -0 equals +0 and NaN equals nothing. CompareApproximately allows for
       rounding. */
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    /* s is a copy, so v *= v.x scales both components by the old x. */
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    static constexpr float infinity = std::numeric_limits<float>::infinity();
    /* The constants can only be declared here, because the class is still incomplete; their
       definitions follow it. */
    static const Vector2f infinityVec;
    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

/* Being inline, these definitions may appear in each source file that includes the header without
   clashing at link time. */
inline constexpr Vector2f Vector2f::infinityVec(Vector2f::infinity, Vector2f::infinity);
inline constexpr Vector2f Vector2f::zero(0.0F, 0.0F);
inline constexpr Vector2f Vector2f::xAxis(1.0F, 0.0F);
inline constexpr Vector2f Vector2f::yAxis(0.0F, 1.0F);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& v, float s) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator*(float s, const Vector2f& v) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator/(const Vector2f& v, float s) { return Vector2f(v.x / s, v.y / s); }

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
/* t is not clamped, so values outside 0 to 1 extrapolate. From 2 to 6 with t = 0.25 gives 1.5 +
   1.5 = 3. */
inline Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t) { return to * t + from * (1.0F - t); }

inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float maxDist = 0.00001F)
{
    /* Comparing squares saves the root. The test is strict, so a maxDist of 0 rejects even equal
       vectors. */
    return SqrMagnitude(b - a) < maxDist * maxDist;
}
