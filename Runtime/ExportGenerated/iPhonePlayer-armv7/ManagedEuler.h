#pragma once
// What the managed Quaternion's euler conversions do, for the bindings that run several of its
// steps in one call: its degree constants are the managed ones, not the engine's.
#include "Runtime/Numerics/Quaternion.h"

const float kManagedRadToDeg = 57.2957802f;
const float kManagedDegToRad = 0.0174532924f;

inline Vector3f ManagedEulerRadians(const Quaternionf& rotation)
{
    return QuaternionToEuler(NormalizeSafe(rotation));
}

// The x and y of ManagedEulerRadians, bit for bit. A turn about z alone (x and y parts zero, as
// a sprite's is) takes no arc functions: its matrix has a one at (2,2) and zeros at (1,2) and
// (0,2), and asin of a zero and atan2 of a zero against a one are that zero.
inline void ManagedEulerRadiansXY(const Quaternionf& rotation, float& x, float& y)
{
    const Quaternionf q = NormalizeSafe(rotation);
    if (q.x == 0.0F && q.y == 0.0F)
    {
        const float x2 = q.x * 2.0F, y2 = q.y * 2.0F, z2 = q.z * 2.0F;
        x = -(q.y * z2 - q.w * x2);
        y = q.x * z2 + q.w * y2;
        return;
    }
    const Vector3f radians = QuaternionToEuler(q);
    x = radians.x;
    y = radians.y;
}
