// Bindings of OrvexEngine.Quaternion and OrvexEngine.Matrix4x4.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ManagedEuler.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Numerics/FloatConversion.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// An axis of this length or less gives the identity in AngleAxis, which keeps the division by the
// length away from zero.
const float kMinimumAxisLength = 0.000001F;
// A forward vector of this length or less counts as having no direction in LookRotation.
const float kMinimumLookLength = 0.00001F;

// The rounding order is the binding's own: degrees / 360 * 2 * pi, and each axis component
// times the sine before the division by the length.
void Quaternion_INTERNAL_CALL_AngleAxis(float degrees, const Vector3f* axis, Quaternionf* value)
{
    float length = Magnitude(*axis);
    // Written as a negated "greater than" so that a NaN length also ends up here; a plain "less or
    // equal" would let it through.
    if (!(length > kMinimumAxisLength))
    {
        *value = Quaternionf::identity();
        return;
    }
    // A quaternion holds the sine and cosine of half the angle. For 90 degrees about (0, 2, 0) the
    // half angle is about 0.785 and s about 0.707, so y is 2 * 0.707 / 2 = 0.707 and w is 0.707;
    // the axis need not have unit length.
    float half = Deg2Rad(degrees) * 0.5F;
    float s = std::sin(half);
    *value = Quaternionf(axis->x * s / length, axis->y * s / length, axis->z * s / length, std::cos(half));
}

void Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* value)
{
    *value = FromToRotation(*from, *to);
}

// Without a usable up vector the result still faces along the forward vector.
void Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* value)
{
    // On success LookRotation has already written the value; a false result leaves it to the
    // fallbacks below.
    if (LookRotation(*forward, *up, value))
        return;
    float length = Magnitude(*forward);
    // The forward vector is scaled to unit length first, so (0, 0, 5) becomes (0, 0, 1). The up
    // vector plays no part in this fallback, so the roll about the forward axis is whatever
    // FromToRotation gives.
    if (length > kMinimumLookLength)
    {
        *value = FromToRotation(Vector3f(0.0F, 0.0F, 1.0F), *forward / length);
        return;
    }
    // A zero forward vector is logged, not raised, and the script gets the identity, so the output
    // is written on this path too.
    WriteLogEntry("Look rotation viewing vector is zero", 0, "Math", 53, kLog, 0, 0);
    *value = Quaternionf::identity();
}

// t is clamped, so the result never runs past either end: 1.5 acts as 1 and -0.2 as 0.
void Quaternion_INTERNAL_CALL_Slerp(const Quaternionf* from, const Quaternionf* to, float t, Quaternionf* value)
{
    *value = Slerp(*from, *to, std::clamp(t, 0.0F, 1.0F));
}

void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* rotation, Quaternionf* value)
{
    *value = Inverse(*rotation);
}

// The angles are in radians, and the rotation is normalized before they are taken.
void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation, Vector3f* value)
{
    *value = ManagedEulerRadians(*rotation);
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* value)
{
    *value = EulerToQuaternion(*euler);
}

void Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale, Matrix4x4f* value)
{
    value->SetTRS(*position, *rotation, *scale);
}

void Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f* matrix, Matrix4x4f* value)
{
    *value = *matrix;
    // Inverts the copy in place, so the caller's matrix stays as it was.
    value->Invert_Full();
}
}

void RegisterMathBindings()
{
    // Each name is the managed class, "::" and the method, and Mono finds the function by that
    // text, so it must match the managed declaration exactly. Nothing checks the signature: the
    // native parameters must follow the managed ones, with structs passed by pointer and the
    // result written through the last one.
    RegisterBindingFunction("OrvexEngine.Matrix4x4::INTERNAL_CALL_TRS", Matrix4x4_INTERNAL_CALL_TRS);
    RegisterBindingFunction("OrvexEngine.Matrix4x4::INTERNAL_CALL_Inverse", Matrix4x4_INTERNAL_CALL_Inverse);
    RegisterBindingFunction("OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis", Quaternion_INTERNAL_CALL_AngleAxis);
    RegisterBindingFunction("OrvexEngine.Quaternion::INTERNAL_CALL_FromToRotation", Quaternion_INTERNAL_CALL_FromToRotation);
    RegisterBindingFunction("OrvexEngine.Quaternion::INTERNAL_CALL_LookRotation", Quaternion_INTERNAL_CALL_LookRotation);
    RegisterBindingFunction("OrvexEngine.Quaternion::INTERNAL_CALL_Slerp", Quaternion_INTERNAL_CALL_Slerp);
    RegisterBindingFunction("OrvexEngine.Quaternion::INTERNAL_CALL_Inverse", Quaternion_INTERNAL_CALL_Inverse);
    RegisterBindingFunction("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", Quaternion_INTERNAL_CALL_Internal_ToEulerRad);
    RegisterBindingFunction("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", Quaternion_INTERNAL_CALL_Internal_FromEulerRad);
}
