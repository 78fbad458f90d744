/*
 * Converts rotations between quaternions, matrices, axis-angle and Euler form, and interpolates
 * between them. The routes from direction vectors build a Matrix3x3f first and finish in the 3x3
 * MatrixToQuaternion, which normalises its result, while QuaternionToEuler goes the opposite way
 * through a matrix. Slerp hands nearly equal rotations to Lerp. No state is kept between calls.
 */
#include "Runtime/Numerics/Quaternion.h"

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    QuaternionDetail::RotationBlock(q, m);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    QuaternionDetail::RotationBlock(q, m);
    // RotationBlock writes just the upper 3x3 block and a default Matrix4x4f starts uninitialised,
    // so the last row and the translation have to be filled in here.
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0F;
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.0F;
    m.Get(3, 3) = 1.0F;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation matrix the trace is 4w² - 1, so the root below is 2w. The identity has trace
    // 3, giving s = 2, w = 1 and x = y = z = 0.
    if (trace > 0.0F)
    {
        float s = std::sqrt(trace + 1.0F);
        q.w = s * 0.5F;
        s = 0.5F / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = { 1, 2, 0 };
        // With w small, dividing by it would magnify rounding, so the largest diagonal element
        // picks the component to solve first. A half turn about x has the diagonal (1, -1, -1): i
        // = 0, the root is 2, x = 1 and w = 0.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];

        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0F);
        q[i] = s * 0.5F;
        s = 0.5F / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Takes out the drift left by rounding or by a matrix that is not quite orthonormal.
    q = Normalize(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    // axis must have unit length for a unit result, since nothing is normalised here; angle is in
    // radians.
    float half = angle * 0.5F;
    float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float cx = std::cos(euler.x * 0.5F), sx = std::sin(euler.x * 0.5F);
    float cy = std::cos(euler.y * 0.5F), sy = std::sin(euler.y * 0.5F);
    float cz = std::cos(euler.z * 0.5F), sz = std::sin(euler.z * 0.5F);
    Quaternionf qx(sx, 0.0F, 0.0F, cx);
    Quaternionf qy(0.0F, sy, 0.0F, cy);
    Quaternionf qz(0.0F, 0.0F, sz, cz);
    // The rightmost factor acts on a vector first: z, then x, then y, about fixed axes.
    return (qy * qx) * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    // A vector this short has no usable direction, and dividing by its length could give NaN.
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity();

    Matrix3x3f m;
    m.SetFromToRotation(from / fromLength, to / toLength);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf* result)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    // On failure the return above leaves *result unwritten.
    MatrixToQuaternion(m, *result);
    return true;
}

Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // q and -q are the same rotation; a negative dot means that -q2 is the nearer of the two.
    Quaternionf target = Dot(q1, q2) < 0.0F ? -q2 : q2;
    return Normalize(q1 + (target - q1) * t);
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float dot = Dot(q1, q2);
    if (dot < 0.0F)
    {
        dot = -dot;
        q2 = -q2;
    }

    // Close rotations: acos loses precision, interpolate linearly instead.
    if (dot >= 0.95F)
        return Lerp(q1, q2, t);

    // For finite input dot is now in [0, 0.95), so sin(angle) stays above about 0.31 and the
    // division below keeps clear of zero.
    float angle = std::acos(dot);
    return (q1 * std::sin((1.0F - t) * angle) + q2 * std::sin(t * angle)) / std::sin(angle);
}
