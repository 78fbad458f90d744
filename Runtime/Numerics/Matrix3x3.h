#pragma once

#include "Runtime/Numerics/Vector3.h"

class Matrix4x4f;

// Nine floats, column-major: the element of row r and column c is at r + 3c.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() {}
    Matrix3x3f(float m00, float m01, float m02,
               float m10, float m11, float m12,
               float m20, float m21, float m22);
    explicit Matrix3x3f(const Matrix4x4f& other);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    Matrix3x3f& SetScale(const Vector3f& scale);
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    // Multiplies column i by scale[i] (this * diag(scale)).
    Matrix3x3f& Scale(const Vector3f& scale);

    Matrix3x3f& Transpose();
    // Through the general 4x4 inverse; false and unchanged when singular.
    bool Invert();
    void InvertTranspose();

    Matrix3x3f& operator*=(const Matrix3x3f& other);
    Matrix3x3f& operator*=(float f);

    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    static const Matrix3x3f identity;
};

Matrix3x3f operator*(const Matrix3x3f& lhs, const Matrix3x3f& rhs);

// The 3x3 rotation whose columns x, y, z make the z axis look along forward
// with y towards up. False when forward is tiny or parallel to up.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* result);

// Euler angles (radians, Y-X-Z order) of a rotation matrix; false at gimbal lock.
bool MatrixToEuler(const Matrix3x3f& matrix, Vector3f& euler);

bool CompareApproximately(const Matrix3x3f& lhs, const Matrix3x3f& rhs, float epsilon = 0.00001F);
