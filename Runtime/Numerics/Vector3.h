/*
 * Three-component float vector and the inline algebra on it, which the matrix, quaternion and
 * plane code shares. Dot is the base for the squared length, the length and the approximate
 * comparison. Normalisation comes in three strengths: Normalize divides unconditionally,
 * NormalizeSafe substitutes a default for short vectors, and NormalizeRobust rescales before it
 * squares anything.
 */
#pragma once

#include "Runtime/Numerics/FloatConversion.h"

#include <limits>

struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0F), y(0.0F), z(0.0F) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // v must point to at least three floats. The constructor is explicit, so a pointer does not
    // silently turn into a vector.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The components are handed over in this order, each with its name, so a change to either
        // alters what the transfer function sees.
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    // Points into this object, so it is valid only as long as the vector lives, and writes through
    // it change the vector.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    // Counts on x, y and z being declared in sequence; i must be 0 to 2. NormalizeRobust uses this
    // to address components by a computed index.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison: a NaN component makes a vector unequal to itself, while -0 and +0 match.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // s is passed by value, so v /= v.x divides all three components by the old x. A zero s gives
    // infinities or NaNs.
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    // The vector epsilon, 1e-5 (bit pattern 0x3727C5AC).
    static constexpr float epsilon = 0.00001F;
    static constexpr float infinity = std::numeric_limits<float>::infinity();
    // Only declared here, as a class cannot hold a complete constant of its own type while it is
    // being defined.
    static const Vector3f infinityVec;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

// Inline and constexpr: one shared object across all source files, initialised at compile time, so
// static constructors elsewhere can already use it.
inline constexpr Vector3f Vector3f::infinityVec(Vector3f::infinity, Vector3f::infinity, Vector3f::infinity);
inline constexpr Vector3f Vector3f::zero(0.0F, 0.0F, 0.0F);
inline constexpr Vector3f Vector3f::one(1.0F, 1.0F, 1.0F);
inline constexpr Vector3f Vector3f::xAxis(1.0F, 0.0F, 0.0F);
inline constexpr Vector3f Vector3f::yAxis(0.0F, 1.0F, 0.0F);
inline constexpr Vector3f Vector3f::zAxis(0.0F, 0.0F, 1.0F);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator*(float s, const Vector3f& v) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    // The order of the operands sets the sign: xAxis with yAxis gives zAxis, and swapping them
    // gives its negative.
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
// The squares overflow to infinity for components beyond about 1.8e19; NormalizeRobust avoids this
// by scaling first.
inline float Magnitude(const Vector3f& v) { return std::sqrt(SqrMagnitude(v)); }
// Needs a non-zero length: a zero vector gives 0 / 0, NaN in each component.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z)); }
// t = 0 gives from and t = 1 gives to for finite vectors; t is not clamped.
inline Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t) { return to * t + from * (1.0F - t); }
// Works per component, so the result may equal neither input: (1, 5, 0) and (2, 3, 4) give (1, 3,
// 0). A NaN on either side fails the comparison and selects the component of b.
inline Vector3f min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
inline bool IsFinite(const Vector3f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float maxDist = 0.00001F)
{
    // Strictly less, on squared distances. Equal infinities subtract to NaN and so compare as
    // different.
    return SqrMagnitude(b - a) < maxDist * maxDist;
}

// v divided by its length when that is above the vector epsilon, else zero.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& defaultValue = Vector3f::zero)
{
    float length = Magnitude(v);
    // A NaN length fails this test too, so such input yields defaultValue.
    if (length > Vector3f::epsilon)
        return v / length;
    return defaultValue;
}

// A unit vector perpendicular to n.
Vector3f OrthoNormalVector(const Vector3f& n);

// Makes u a unit vector and v a unit vector perpendicular to it.
void OrthoNormalize(Vector3f* u, Vector3f* v);

// Normalisation that scales by the largest component first, so that tiny and
// huge vectors keep their precision. invLength receives 1 / |v| (0 for a zero vector).
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);
// For callers that have no use for the inverse length.
Vector3f NormalizeRobust(const Vector3f& v);
