#pragma once

#include "Runtime/Numerics/Matrix3x3.h"
#include "Runtime/Numerics/Vector4.h"

class Quaternionf;

// Scale classification of an affine matrix (see ComputeTransformType).
enum TransformType
{
    kNoScaleTransform = 1,
    kUniformScaleTransform = 3,
    kNonUniformScaleTransform = 5,
    kOddNegativeScaleTransform = 8
};

// Sixteen floats, column-major: the element of row r and column c is at r + 4c,
// the translation of an affine matrix at 12, 13, 14; points are column vectors
// multiplied on the right.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() {}
    explicit Matrix4x4f(const float data[16]);
    explicit Matrix4x4f(const Matrix3x3f& other);

    static const char* GetTypeString() { return "Matrix4x4f"; }
    // Streamed row by row (e00, e01, e02, e03, e10, ...), while memory holds the columns.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[4][4] = {
            { "e00", "e01", "e02", "e03" }, { "e10", "e11", "e12", "e13" },
            { "e20", "e21", "e22", "e23" }, { "e30", "e31", "e32", "e33" } };
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row][column]);
    }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTR(const Vector3f& translation, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& translation, const Quaternionf& rotation);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar);

    Matrix4x4f& operator*=(const Matrix4x4f& other);
    Matrix4x4f& Transpose();
    bool Invert_Full();

    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& v) { m_Data[12] = v.x; m_Data[13] = v.y; m_Data[14] = v.z; }
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }

    // The first three rows of M * (v, 1). Worked a column at a time over all four rows (the
    // fourth is dropped), so the compiler may keep a column in one vector register; each row's
    // sum keeps its order, ((x term + y term) + z term) + translation.
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        float q[4];
        for (int row = 0; row < 4; ++row)
            q[row] = m_Data[row] * v.x + m_Data[4 + row] * v.y + m_Data[8 + row] * v.z + m_Data[12 + row];
        return Vector3f(q[0], q[1], q[2]);
    }
    // The 3x3 block times v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // Full product with w = 1 followed by the division by w.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& output) const;

    static const Matrix4x4f identity;
};

void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result);
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& result);
void TransposeMatrix4x4(const Matrix4x4f* input, Matrix4x4f* result);
Matrix4x4f operator*(const Matrix4x4f& lhs, const Matrix4x4f& rhs);

// General inverse by Gauss-Jordan elimination with partial pivoting. False when
// singular; then output is untouched. input and output may be the same matrix.
bool InvertMatrix4x4_Full(const float* input, float* output);
// Inverse of an affine matrix. False when singular; then output is all zeros.
bool InvertMatrix4x4_General3D(const float* input, float* output);

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* input, size_t inputStride,
                        Vector3f* output, size_t outputStride, int count);
void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* input, Vector3f* output, int count);
void TransformDirections(const Matrix4x4f& matrix, const Vector3f* input, size_t inputStride,
                         Vector3f* output, size_t outputStride, int count);
void TransformDirections(const Matrix4x4f& matrix, const Vector3f* input, Vector3f* output, int count);

bool CompareApproximately(const Matrix4x4f& lhs, const Matrix4x4f& rhs, float epsilon = 0.00001F);

TransformType ComputeTransformType(const Matrix4x4f& matrix, float& outUniformScale, float epsilon = 0.00001F);
