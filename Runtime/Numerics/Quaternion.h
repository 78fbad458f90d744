#pragma once

#include <cstdint>

#include "Runtime/Numerics/FloatConversion.h"
#include "Runtime/Numerics/Matrix3x3.h"
#include "Runtime/Numerics/Matrix4x4.h"

// Rotation quaternion; identity is (0, 0, 0, 1). Products are Hamilton products.
class Quaternionf
{
public:
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0F), y(0.0F), z(0.0F), w(1.0F) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    Quaternionf& operator*=(const Quaternionf& rhs);
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    static constexpr Quaternionf identity() { return Quaternionf(0.0F, 0.0F, 0.0F, 1.0F); }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return q * s; }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

inline Quaternionf operator*(const Quaternionf& lhs, const Quaternionf& rhs)
{
    return Quaternionf(
        lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
        lhs.w * rhs.y + rhs.w * lhs.y + rhs.x * lhs.z - lhs.x * rhs.z,
        lhs.w * rhs.z + rhs.w * lhs.z + lhs.x * rhs.y - rhs.x * lhs.y,
        lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
}

inline Quaternionf& Quaternionf::operator*=(const Quaternionf& rhs)
{
    *this = *this * rhs;
    return *this;
}

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
// The inverse of a unit quaternion.
inline Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }

// q divided by its length; the identity when the length is below the vector epsilon.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float length = Magnitude(q);
    if (length < Vector3f::epsilon)
        return Quaternionf::identity();
    return q / length;
}

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 0.00001F)
{
    return SqrMagnitude(a - b) < epsilon * epsilon;
}

namespace QuaternionDetail
{
template<class Matrix>
inline void RotationBlock(const Quaternionf& q, Matrix& m)
{
    float x2 = q.x * 2.0F;
    float y2 = q.y * 2.0F;
    float z2 = q.z * 2.0F;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m.Get(0, 0) = 1.0F - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0F - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0F - (xx + yy);
}

// Exactly (+0, +0, +0, 1), the rotation of an unturned level, or its conjugate (-0, -0, -0, 1),
// which undoes it: both give the identity matrix with +0 off the diagonal. (Mixed signs of zero
// can give -0 entries.)
inline bool IsExactIdentity(const Quaternionf& q)
{
    const uint32_t x = FloatBits(q.x);
    return FloatBits(q.w) == 0x3F800000u && (x == 0 || x == 0x80000000u) && FloatBits(q.y) == x &&
           FloatBits(q.z) == x;
}
}

// Rotates v by the unit quaternion q (q * v * conjugate(q)). Inline: transform chains call it
// once per level, many times a frame.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // The identity's matrix has +0 off the diagonal and 1 on it: the same sums without building
    // it, so signed zeros, infinities and NaNs come out as the full product gives them.
    if (QuaternionDetail::IsExactIdentity(q))
        return Vector3f(v.x + 0.0F * v.y + 0.0F * v.z, 0.0F * v.x + v.y + 0.0F * v.z, 0.0F * v.x + 0.0F * v.y + v.z);
    Matrix3x3f m;
    QuaternionDetail::RotationBlock(q, m);
    return m.MultiplyVector3(v);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
// Shoemake's method; the result is normalised.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);

// Euler angles in radians, applied in the order Y, X, Z: qy(y) * qx(x) * qz(z).
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Angles in [0, 2pi) where possible.
Vector3f QuaternionToEuler(const Quaternionf& q);

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);
bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf* result);

// Normalised component-wise interpolation along the shorter arc.
Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// Spherical interpolation along the shorter arc; t is not clamped.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
