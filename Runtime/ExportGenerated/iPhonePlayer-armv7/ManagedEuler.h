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
