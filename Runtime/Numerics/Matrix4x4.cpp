/*
 * Builds, multiplies, inverts and classifies 4x4 column-major matrices, and applies them to arrays
 * of vectors. Builders fill the upper-left 3x3 block first and put the translation into the fourth
 * column last. Products and inverses are worked out in local storage and copied at the end, so
 * input and output may be the same matrix. The full inverse takes any 4x4 matrix and leaves the
 * output alone on failure; the General3D one expects a bottom row of 0, 0, 0, 1 and zeroes the
 * output on failure.
 */
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Quaternion.h"

#include <algorithm>
#include <utility>

namespace
{
Matrix4x4f MakeIdentity4x4()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// The stride counts bytes, not elements, so vectors embedded in larger records can be walked:
// stride 32 and i = 2 land 64 bytes past base.
inline const Vector3f& StridedAt(const Vector3f* base, size_t stride, int i)
{
    return *reinterpret_cast<const Vector3f*>(reinterpret_cast<const unsigned char*>(base) + stride * i);
}

inline Vector3f& StridedAt(Vector3f* base, size_t stride, int i)
{
    return *reinterpret_cast<Vector3f*>(reinterpret_cast<unsigned char*>(base) + stride * i);
}
}

const Matrix4x4f Matrix4x4f::identity = MakeIdentity4x4();

Matrix4x4f::Matrix4x4f(const float data[16])
{
    for (int i = 0; i < 16; ++i)
        m_Data[i] = data[i];
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& other)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, column) = other.Get(row, column);
        // One index clears both the bottom row and the last column; the corner is left for the
        // line after the loop.
        Get(3, column) = 0.0F;
        Get(column, 3) = 0.0F;
    }
    Get(3, 3) = 1.0F;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    // Must precede SetPosition, since it clears the whole matrix.
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    // Scaling column i by s[i] gives R * diag(s), so a point is scaled along its own axes first,
    // then rotated, then moved.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= s[column];
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q)
{
    // The inverse of R * p + t is R^T * p - R^T * t. The conjugate yields R^T only for a unit
    // quaternion.
    QuaternionToMatrix(Conjugate(q), *this);
    // The block now holds R^T, so R^T * t is a plain product with it.
    SetPosition(-MultiplyVector3(t));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    float deltaX = right - left;
    float deltaY = top - bottom;
    float deltaZ = zFar - zNear;
    // Maps each range onto -1 to 1: left 0 and right 4 give scale 0.5 and offset -1, so x = 4
    // lands on 1. Opposite bounds must differ, or the division is by zero.
    Get(0, 0) = 2.0F / deltaX;
    Get(0, 3) = -(left + right) / deltaX;
    Get(1, 1) = 2.0F / deltaY;
    Get(1, 3) = -(bottom + top) / deltaY;
    // The view looks down negative z, hence the minus: z = -zNear lands on -1 and z = -zFar on 1.
    Get(2, 2) = -2.0F / deltaZ;
    Get(2, 3) = -(zNear + zFar) / deltaZ;
    Get(3, 3) = 1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar)
{
    float half = Deg2Rad(fieldOfViewDegrees * 0.5F);
    // A field of view of 90 degrees gives 1. The angle is the vertical one, as only x is divided
    // by aspect.
    float cotangent = std::cos(half) / std::sin(half);
    float deltaZ = zNear - zFar;

    SetZero();
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    // deltaZ is near minus far, so it is negative for the usual order. With near 1 and far 3 the
    // two terms are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    Get(2, 2) = (zFar + zNear) / deltaZ;
    Get(2, 3) = 2.0F * zNear * zFar / deltaZ;
    // Puts -z into w, so the later division by w shrinks distant points.
    Get(3, 2) = -1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(this, &other, &result);
    *this = result;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting right of the diagonal swaps each pair once; a full loop would swap everything back.
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    return *this;
}

bool Matrix4x4f::Invert_Full()
{
    return InvertMatrix4x4_Full(m_Data, m_Data);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& output) const
{
    Vector3f p = MultiplyPoint3(v);
    // This is the bottom row times the point, which is 1 for a matrix without projection. When it
    // is nearly zero, output is left untouched.
    float w = m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15];
    if (Abs(w) <= 1.0e-7F)
        return false;
    output = p / w;
    return true;
}

void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result)
{
    const float* a = lhs->m_Data;
    const float* b = rhs->m_Data;
    float out[16];
    // Unrolled, the four result columns stay in vector registers until they are stored.
#pragma GCC unroll 4
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[row + 4 * column] = a[row] * b[4 * column] + a[row + 4] * b[4 * column + 1]
                + a[row + 8] * b[4 * column + 2] + a[row + 12] * b[4 * column + 3];
    for (int i = 0; i < 16; ++i)
        result->m_Data[i] = out[i];
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& result)
{
    const float* a = lhs.m_Data;
    const float* b = rhs.m_Data;
    float out[16];
    for (int column = 0; column < 4; ++column)
    {
        // Both bottom rows are taken to be 0, 0, 0, 1 without being read, which saves the products
        // with them.
        for (int row = 0; row < 3; ++row)
            out[row + 4 * column] = a[row] * b[4 * column] + a[row + 4] * b[4 * column + 1]
                + a[row + 8] * b[4 * column + 2];
        out[3 + 4 * column] = 0.0F;
    }
    // The implied 1 at the end of the last column of rhs brings in the translation of lhs: a shift
    // of 2 followed by one of 5 gives 7.
    for (int row = 0; row < 3; ++row)
        out[row + 12] += a[row + 12];
    out[15] = 1.0F;
    for (int i = 0; i < 16; ++i)
        result.m_Data[i] = out[i];
}

void TransposeMatrix4x4(const Matrix4x4f* input, Matrix4x4f* result)
{
    // Without the copy, transposing in place would read elements already overwritten.
    Matrix4x4f copy = *input;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result->Get(row, column) = copy.Get(column, row);
}

Matrix4x4f operator*(const Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(&lhs, &rhs, &result);
    return result;
}

bool InvertMatrix4x4_Full(const float* m, float* out)
{
    // Rows of [M | I]; row r of M is m[r], m[r + 4], m[r + 8], m[r + 12].
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = m[r + 4 * c];
            rows[r][c + 4] = r == c ? 1.0F : 0.0F;
        }
    // Row exchanges swap these pointers rather than eight floats each.
    float* row[4] = { rows[0], rows[1], rows[2], rows[3] };

    for (int column = 0; column < 4; ++column)
    {
        // Takes the largest remaining value in the column as pivot, which avoids zero pivots where
        // possible and limits rounding error.
        int pivot = column;
        for (int r = column + 1; r < 4; ++r)
            if (Abs(row[r][column]) > Abs(row[pivot][column]))
                pivot = r;
        std::swap(row[column], row[pivot]);

        float pivotValue = row[column][column];
        // The pivot is the largest candidate, so zero means none is left and the matrix is
        // singular. The test is exact: a nearly singular matrix still gets an inverse, with large
        // elements.
        if (pivotValue == 0.0F)
            return false;

        float* p = row[column];
        for (int c = 0; c < 8; ++c)
            p[c] /= pivotValue;

        for (int r = 0; r < 4; ++r)
        {
            if (r == column)
                continue;
            // Saved first, because the loop below overwrites this very element.
            float factor = row[r][column];
            if (factor == 0.0F)
                continue;
            // Skipping zeros keeps the element exact even for an infinite factor, where the
            // product would be not-a-number.
            for (int c = 0; c < 8; ++c)
                if (p[c] != 0.0F)
                    row[r][c] -= factor * p[c];
        }
    }

    // The left half is now the identity and the right half the inverse. Writing only here keeps
    // out unchanged on every failure.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r + 4 * c] = row[r][c + 4];
    return true;
}

bool InvertMatrix4x4_General3D(const float* in, float* out)
{
    auto M = [in](int r, int c) { return in[r + 4 * c]; };

    // Positive and negative products are summed apart to lose less precision.
    float positive = 0.0F;
    float negative = 0.0F;
    auto accumulate = [&](float t) { if (t >= 0.0F) positive += t; else negative += t; };
    // The six products of the 3x3 determinant; translation plays no part in it.
    accumulate(M(0, 0) * M(1, 1) * M(2, 2));
    accumulate(M(1, 0) * M(2, 1) * M(0, 2));
    accumulate(M(2, 0) * M(0, 1) * M(1, 2));
    accumulate(-M(2, 0) * M(1, 1) * M(0, 2));
    accumulate(-M(1, 0) * M(0, 1) * M(2, 2));
    accumulate(-M(0, 0) * M(2, 1) * M(1, 2));
    float det = positive + negative;

    // Squaring makes the test independent of sign; the limit is about 3.2e-13 for the determinant.
    // A uniform scale of 0.0001 gives 1e-12 and passes, while 0.00005 gives 1.25e-13 and fails.
    if ((double)det * (double)det < 1e-25)
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0F;
        return false;
    }

    float result[16];
    auto R = [&result](int r, int c) -> float& { return result[r + 4 * c]; };
    // Each element is the cofactor of the mirrored position divided by the determinant, hence the
    // swapped indices and alternating signs.
    R(0, 0) = (M(1, 1) * M(2, 2) - M(2, 1) * M(1, 2)) / det;
    R(0, 1) = -(M(0, 1) * M(2, 2) - M(2, 1) * M(0, 2)) / det;
    R(0, 2) = (M(0, 1) * M(1, 2) - M(1, 1) * M(0, 2)) / det;
    R(1, 0) = -(M(1, 0) * M(2, 2) - M(2, 0) * M(1, 2)) / det;
    R(1, 1) = (M(0, 0) * M(2, 2) - M(2, 0) * M(0, 2)) / det;
    R(1, 2) = -(M(0, 0) * M(1, 2) - M(1, 0) * M(0, 2)) / det;
    R(2, 0) = (M(1, 0) * M(2, 1) - M(2, 0) * M(1, 1)) / det;
    R(2, 1) = -(M(0, 0) * M(2, 1) - M(2, 0) * M(0, 1)) / det;
    R(2, 2) = (M(0, 0) * M(1, 1) - M(1, 0) * M(0, 1)) / det;

    // The new translation is minus the inverted block times the old one, so the block must be
    // finished first.
    for (int r = 0; r < 3; ++r)
        R(r, 3) = -(M(0, 3) * R(r, 0) + M(1, 3) * R(r, 1) + M(2, 3) * R(r, 2));
    R(3, 0) = R(3, 1) = R(3, 2) = 0.0F;
    R(3, 3) = 1.0F;

    for (int i = 0; i < 16; ++i)
        out[i] = result[i];
    return true;
}

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* input, size_t inputStride,
                        Vector3f* output, size_t outputStride, int count)
{
    for (int i = 0; i < count; ++i)
        StridedAt(output, outputStride, i) = matrix.MultiplyPoint3(StridedAt(input, inputStride, i));
}

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* input, Vector3f* output, int count)
{
    // Tightly packed vectors are the case where the stride is the size of one vector.
    TransformPoints3x4(matrix, input, sizeof(Vector3f), output, sizeof(Vector3f), count);
}

void TransformDirections(const Matrix4x4f& matrix, const Vector3f* input, size_t inputStride,
                         Vector3f* output, size_t outputStride, int count)
{
    for (int i = 0; i < count; ++i)
        StridedAt(output, outputStride, i) = matrix.MultiplyVector3(StridedAt(input, inputStride, i));
}

void TransformDirections(const Matrix4x4f& matrix, const Vector3f* input, Vector3f* output, int count)
{
    TransformDirections(matrix, input, sizeof(Vector3f), output, sizeof(Vector3f), count);
}

bool CompareApproximately(const Matrix4x4f& lhs, const Matrix4x4f& rhs, float epsilon)
{
    // An infinite element does not match even itself, since the difference is not-a-number and
    // fails the comparison.
    for (int i = 0; i < 16; ++i)
        if (!(Abs(lhs[i] - rhs[i]) < epsilon))
            return false;
    return true;
}

TransformType ComputeTransformType(const Matrix4x4f& matrix, float& outUniformScale, float epsilon)
{
    // Only the lengths of the axes are measured, so mirrored or sheared axes are not noticed.
    float lengthX = Magnitude(matrix.GetAxisX());
    float lengthY = Magnitude(matrix.GetAxisY());
    float lengthZ = Magnitude(matrix.GetAxisZ());
    float minLength = std::min(lengthX, std::min(lengthY, lengthZ));
    float maxLength = std::max(lengthX, std::max(lengthY, lengthZ));

    // Callers get 1 unless the scale turns out uniform, so a non-uniform matrix also reports 1.
    outUniformScale = 1.0F;
    double eps = epsilon;
    if ((double)minLength >= 1.0 - eps && (double)maxLength <= 1.0 + eps)
        return kNoScaleTransform;
    // The zero test guards the division and sends a matrix with a collapsed axis to non-uniform.
    // Lengths 2, 2, 2 give ratio 1 and report scale 2; lengths 1, 1, 2 give ratio 2 and fall
    // through.
    if (minLength != 0.0F && maxLength / minLength < 1.0F + epsilon)
    {
        outUniformScale = minLength;
        return kUniformScaleTransform;
    }
    return kNonUniformScaleTransform;
}
