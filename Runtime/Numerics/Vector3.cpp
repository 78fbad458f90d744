/*
 * Builds perpendicular and unit vectors for inputs where a plain division by the length would
 * break down. OrthoNormalize falls back on OrthoNormalVector when its two inputs are parallel, and
 * the short NormalizeRobust forwards to the full one.
 */
#include "Runtime/Numerics/Vector3.h"

namespace
{
const float kOneOverSqrt2 = 0.70710677F;
const float kRobustZero = 0.00001F;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // For unit n, when this test fails x² + y² is at least 0.5, so the root in the second branch
    // is never near zero.
    if (Abs(n.z) > kOneOverSqrt2)
    {
        // n lies near the z axis: choose p in the y-z plane.
        float k = 1.0F / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0F, -n.z * k, n.y * k);
    }
    float k = 1.0F / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0F);
}

void OrthoNormalize(Vector3f* u, Vector3f* v)
{
    float uLength = Magnitude(*u);
    if (uLength > 0.00001F)
        *u /= uLength;
    else
        *u = Vector3f(1.0F, 0.0F, 0.0F);

    *v -= *u * Dot(*u, *v);
    // What remains of v after its part along u is removed; it is near zero when the two were
    // parallel or v was tiny.
    float vLength = Magnitude(*v);
    if (vLength < 0.00001F)
        *v = OrthoNormalVector(*u);
    else
        *v /= vLength;
}

Vector3f NormalizeRobust(const Vector3f& input, float& invLength)
{
    Vector3f v = input;
    for (int i = 0; i < 3; ++i)
        if (Abs(v[i]) < kRobustZero)
            v[i] = 0.0F;

    int largest = Abs(v.y) > Abs(v.x) ? 1 : 0;
    if (Abs(v.z) > Abs(v[largest]))
        largest = 2;

    float maxAbs = Abs(v[largest]);
    if (maxAbs == 0.0F)
    {
        invLength = 0.0F;
        return Vector3f(0.0F, 1.0F, 0.0F);
    }

    // Dividing by the largest component keeps both ratios within 1, so their squares cannot
    // overflow. (3, 4, 0) gives a = 0, b = 0.75 and k = 0.8, hence (0.6, 0.8, 0) and invLength =
    // 0.8 / 4 = 0.2.
    int other0 = (largest + 1) % 3;
    int other1 = (largest + 2) % 3;
    float a = v[other0] / maxAbs;
    float b = v[other1] / maxAbs;
    float k = 1.0F / std::sqrt(a * a + b * b + 1.0F);

    Vector3f result;
    result[other0] = a * k;
    result[other1] = b * k;
    result[largest] = v[largest] < 0.0F ? -Abs(k) : Abs(k);
    invLength = k / maxAbs;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v)
{
    float invLength;
    return NormalizeRobust(v, invLength);
}
