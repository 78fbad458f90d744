/*
 * Supplies the reference rotations that the matrix and quaternion tests compare against. The
 * builders take radians and return row-major matrices for column vectors; DMul chains them and
 * DApply rotates a vector.
 */
#pragma once

// Independent double-precision references for the math tests: plain row/column
// rotation matrices and Rodrigues' formula, not the engine's formulas.

#include <cmath>

struct DMat3
{
    double m[3][3];
};

inline DMat3 DIdentity()
{
    return DMat3{ { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } };
}

inline DMat3 DMul(const DMat3& a, const DMat3& b)
{
    // Starts at zero because the loops accumulate into it. In the product b acts on a vector
    // first, then a.
    DMat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

inline DMat3 DRotX(double a)
{
    return DMat3{ { { 1, 0, 0 }, { 0, std::cos(a), -std::sin(a) }, { 0, std::sin(a), std::cos(a) } } };
}

inline DMat3 DRotY(double a)
{
    return DMat3{ { { std::cos(a), 0, std::sin(a) }, { 0, 1, 0 }, { -std::sin(a), 0, std::cos(a) } } };
}

inline DMat3 DRotZ(double a)
{
    return DMat3{ { { std::cos(a), -std::sin(a), 0 }, { std::sin(a), std::cos(a), 0 }, { 0, 0, 1 } } };
}

// Rotation by angle about a unit axis (Rodrigues).
inline DMat3 DAxisAngle(double x, double y, double z, double angle)
{
    // The axis is not normalised here, so a non-unit axis would yield a matrix that is no
    // rotation.
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return DMat3{ { { t * x * x + c, t * x * y - s * z, t * x * z + s * y },
                    { t * x * y + s * z, t * y * y + c, t * y * z - s * x },
                    { t * x * z - s * y, t * y * z + s * x, t * z * z + c } } };
}

inline void DApply(const DMat3& m, const double v[3], double out[3])
{
    // out must not be the same array as v: out[0] is written before v[0] is read for the next row.
    for (int i = 0; i < 3; ++i)
        out[i] = m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2];
}
