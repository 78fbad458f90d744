/*
 * Implements 3x3 matrix arithmetic, rotations built from two vectors or a viewing direction, and
 * the way back to Euler angles. Vectors are columns, so in a product the right-hand matrix acts
 * first. Inversion borrows the 4x4 elimination, while the rotation builders rest on dot and cross
 * products and treat apart the directions where those degenerate.
 */
#include "Runtime/Numerics/Matrix3x3.h"
#include "Runtime/Numerics/Matrix4x4.h"

#include <utility>

namespace
{
Matrix3x3f MakeIdentity3x3()
{
    Matrix3x3f m;
    m.SetIdentity();
    return m;
}
}

// Filled by a function call at start-up, so static initialisers in other source files cannot count
// on it being ready.
const Matrix3x3f Matrix3x3f::identity = MakeIdentity3x3();

Matrix3x3f::Matrix3x3f(float m00, float m01, float m02,
                       float m10, float m11, float m12,
                       float m20, float m21, float m22)
{
    // Arguments come row by row but storage is column-major: m01 lands in m_Data[3].
    Get(0, 0) = m00; Get(0, 1) = m01; Get(0, 2) = m02;
    Get(1, 0) = m10; Get(1, 1) = m11; Get(1, 2) = m12;
    Get(2, 0) = m20; Get(2, 1) = m21; Get(2, 2) = m22;
}

Matrix3x3f::Matrix3x3f(const Matrix4x4f& other)
{
    // Keeps the upper-left block and drops the translation column and the bottom row.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = other.Get(row, column);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0F;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0F;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    for (int row = 0; row < 3; ++row)
    {
        Get(row, 0) = inX[row];
        Get(row, 1) = inY[row];
        Get(row, 2) = inZ[row];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= scale[column];
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The 4x4 constructor pads with zeros and a corner 1, so the upper-left block of the 4x4
    // inverse is the 3x3 inverse. Working on a copy leaves this matrix unchanged on failure.
    Matrix4x4f m(*this);
    if (!InvertMatrix4x4_Full(m.GetPtr(), m.GetPtr()))
        return false;
    *this = Matrix3x3f(m);
    return true;
}

void Matrix3x3f::InvertTranspose()
{
    // A singular matrix stays as it is in Invert, so the outcome is then its plain transpose.
    Invert();
    Transpose();
}

Matrix3x3f operator*(const Matrix3x3f& lhs, const Matrix3x3f& rhs)
{
    Matrix3x3f result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.Get(row, column) = lhs.Get(row, 0) * rhs.Get(0, column)
                + lhs.Get(row, 1) * rhs.Get(1, column)
                + lhs.Get(row, 2) * rhs.Get(2, column);
    return result;
}

// The product is complete before it is assigned, so other may be this same matrix.
Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float f)
{
    for (float& v : m_Data)
        v *= f;
    return *this;
}

// Moeller and Hughes, "Efficiently building a matrix to rotate one vector to
// another" (1999). Both vectors must be of unit length.
Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float mtx[3][3];
    float e = Dot(from, to);

    // For nearly parallel vectors the cross product below vanishes, and h would divide by almost
    // zero.
    if ((double)e > 0.999999)
    {
        SetIdentity();
        return *this;
    }

    if ((double)e < -0.999999)
    {
        // Nearly opposite: rotate 180 degrees about an axis perpendicular to from.
        Vector3f left(0.0F, from.z, -from.y);
        // left is from crossed with the x axis, which vanishes when from lies along x; the y axis
        // is used then.
        if ((double)Dot(left, left) < 1e-6)
            left = Vector3f(-from.z, 0.0F, from.x);
        left /= Magnitude(left);
        Vector3f up = Cross(left, from);

        // M = (from, up, left) is turned into N = (-from, up, -left): N * M^T.
        float fxx = -from.x * from.x, fyy = -from.y * from.y, fzz = -from.z * from.z;
        float fxy = -from.x * from.y, fxz = -from.x * from.z, fyz = -from.y * from.z;
        float uxx = up.x * up.x, uyy = up.y * up.y, uzz = up.z * up.z;
        float uxy = up.x * up.y, uxz = up.x * up.z, uyz = up.y * up.z;
        float lxx = -left.x * left.x, lyy = -left.y * left.y, lzz = -left.z * left.z;
        float lxy = -left.x * left.y, lxz = -left.x * left.z, lyz = -left.y * left.z;

        // With from = (1, 0, 0), left is (0, 0, 1) and up is (0, 1, 0). The sum is diag(-1, 1,
        // -1), a half turn about up that sends from to its opposite.
        mtx[0][0] = fxx + uxx + lxx; mtx[0][1] = fxy + uxy + lxy; mtx[0][2] = fxz + uxz + lxz;
        mtx[1][0] = mtx[0][1];       mtx[1][1] = fyy + uyy + lyy; mtx[1][2] = fyz + uyz + lyz;
        mtx[2][0] = mtx[0][2];       mtx[2][1] = mtx[1][2];       mtx[2][2] = fzz + uzz + lzz;
    }
    else
    {
        Vector3f v = Cross(from, to);
        // Equals 1 / (1 + e), since v has squared length 1 - e * e. Turning x onto y gives e = 0,
        // v = (0, 0, 1) and h = 1, hence a quarter turn about z.
        float h = (1.0F - e) / Dot(v, v);
        float hvx = h * v.x;
        float hvz = h * v.z;
        float hvxy = hvx * v.y;
        float hvxz = hvx * v.z;
        float hvyz = hvz * v.y;

        mtx[0][0] = e + hvx * v.x; mtx[0][1] = hvxy - v.z;       mtx[0][2] = hvxz + v.y;
        mtx[1][0] = hvxy + v.z;    mtx[1][1] = e + h * v.y * v.y; mtx[1][2] = hvyz - v.x;
        mtx[2][0] = hvxz - v.y;    mtx[2][1] = hvyz + v.x;       mtx[2][2] = e + hvz * v.z;
    }

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Get(row, column) = mtx[row][column];
    return *this;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* result)
{
    Vector3f z = forward;
    float length = Magnitude(z);
    if (length < Vector3f::epsilon)
        return false;
    z /= length;

    // up need not be unit length or perpendicular to z; only its direction across z counts.
    // Forward along z with up along y gives the identity.
    Vector3f x = Cross(up, z);
    length = Magnitude(x);
    if (length < Vector3f::epsilon)
        return false;
    x /= length;

    Vector3f y = Cross(z, x);
    // Written as a negated less-than so that not-a-number, which slips through the length tests
    // above, fails here. The result is written only after this check.
    if (!(Abs(SqrMagnitude(y) - 1.0F) < 0.000001F))
        return false;

    result->SetBasis(x, y, z);
    return true;
}

bool MatrixToEuler(const Matrix3x3f& matrix, Vector3f& v)
{
    bool result;
    float m12 = matrix.Get(1, 2);
    if (m12 > -0.999F && m12 < 0.999F)
    {
        // In this rotation order element (1, 2) is -sin(x). The other two pairs share the factor
        // cos(x), which cancels in atan2 as long as it is well away from zero.
        v.x = std::asin(-m12);
        v.y = std::atan2(matrix.Get(0, 2), matrix.Get(2, 2));
        v.z = std::atan2(matrix.Get(1, 0), matrix.Get(1, 1));
        result = true;
    }
    else if (m12 <= -0.999F)
    {
        // Gimbal lock: the whole remaining rotation goes into y.
        v.x = kHalfPI;
        // At x = 90 degrees the top row depends only on y - z, so z is set to 0 and y takes the
        // difference.
        v.y = std::atan2(matrix.Get(0, 1), matrix.Get(0, 0));
        v.z = 0.0F;
        result = false;
    }
    else
    {
        v.x = -kHalfPI;
        // At x = -90 degrees the top row holds y + z, with the sine negated.
        v.y = std::atan2(-matrix.Get(0, 1), matrix.Get(0, 0));
        v.z = 0.0F;
        result = false;
    }

    for (int i = 0; i < 3; ++i)
    {
        // Brings angles into 0 to two pi with a slack of about 0.0001, so rounding noise just
        // below zero does not jump to a full turn. An angle of -0.5 becomes about 5.783.
        if (v[i] < -0.0001F)
            v[i] += kTwoPI;
        else if (v[i] > 6.2830853F)
            v[i] -= kTwoPI;
    }
    return result;
}

bool CompareApproximately(const Matrix3x3f& lhs, const Matrix3x3f& rhs, float epsilon)
{
    for (int i = 0; i < 9; ++i)
        if (!(Abs(lhs[i] - rhs[i]) < epsilon))
            return false;
    return true;
}
