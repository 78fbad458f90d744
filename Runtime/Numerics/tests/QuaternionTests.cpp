/*
 * Tests quaternion arithmetic and the conversions between quaternions, matrices, Euler angles and
 * axis-angle form. Expected rotations are built in double precision by DRotX, DRotY, DRotZ and
 * DAxisAngle, then compared element by element through ToMatrix, so the sign of a quaternion does
 * not matter there. Where quaternions are compared directly, ExpectSameRotation accepts either
 * sign and ExpectQuaternionNear does not. Degenerate inputs such as zero vectors, opposite
 * directions and gimbal lock have cases of their own.
 */
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/tests/DoubleReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
const double kDPI = 3.14159265358979323846;

void ExpectMatrixNear(const DMat3& expected, const Matrix3x3f& actual, double tolerance, const char* what)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected.m[r][c], actual.Get(r, c), tolerance) << what << " row " << r << " column " << c;
}

void ExpectQuaternionNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
    EXPECT_NEAR(expected.w, actual.w, tolerance) << what;
}

// Same rotation: q and -q are equal as rotations.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance, const char* what)
{
    // A negative dot product means the two lie on opposite sides of the sphere, so expected is
    // flipped before the components are compared.
    if (Dot(expected, actual) < 0.0F)
        ExpectQuaternionNear(-expected, actual, tolerance, what);
    else
        ExpectQuaternionNear(expected, actual, tolerance, what);
}

Matrix3x3f ToMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m;
}
}

TEST(Quaternion, HamiltonProduct)
{
    struct Case { Quaternionf a, b, expected; };
    // Components are ordered x, y, z, w. In the fourth case w = 4 * 8 - 1 * 5 - 2 * 6 - 3 * 7 = -6
    // and x = 4 * 5 + 1 * 8 + 2 * 7 - 3 * 6 = 24.
    const Case cases[] = {
        { Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 1, 0) },   // i j = k
        { Quaternionf(0, 1, 0, 0), Quaternionf(1, 0, 0, 0), Quaternionf(0, 0, -1, 0) },  // j i = -k
        { Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 1, 0), Quaternionf(1, 0, 0, 0) },   // j k = i
        { Quaternionf(1, 2, 3, 4), Quaternionf(5, 6, 7, 8), Quaternionf(24, 48, 48, -6) },
        { Quaternionf(1, 2, 3, 4), Quaternionf::identity(), Quaternionf(1, 2, 3, 4) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.a * c.b);
}

TEST(Quaternion, RotationMatrixMatchesAxisAngleReference)
{
    struct Case { double ax, ay, az, angle; };
    // The axes must have unit length, since the reference does not normalise them: 0.48^2 + 0.6^2
    // + 0.64^2 = 1.
    const Case cases[] = {
        { 1, 0, 0, 0.5 }, { 0, 1, 0, -1.2 }, { 0, 0, 1, 3.0 },
        { 0.48, 0.6, 0.64, 2.2 }, { -0.6, 0, 0.8, 0.01 },
    };
    for (const Case& c : cases)
    {
        Quaternionf q = AxisAngleToQuaternion(Vector3f((float)c.ax, (float)c.ay, (float)c.az), (float)c.angle);
        ExpectMatrixNear(DAxisAngle(c.ax, c.ay, c.az, c.angle), ToMatrix(q), 2e-6, "axis angle");

        // The same rotation is also applied straight to a vector, so RotateVectorByQuat is checked
        // against the reference and not merely against QuaternionToMatrix.
        double v[3] = { 0.3, -2.0, 1.5 }, expected[3];
        DApply(DAxisAngle(c.ax, c.ay, c.az, c.angle), v, expected);
        Vector3f rotated = RotateVectorByQuat(q, Vector3f(0.3F, -2.0F, 1.5F));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(expected[i], rotated[i], 1e-5);
    }
}

TEST(Quaternion, EulerOrderIsYThenXThenZ)
{
    // A quarter turn about y has half angle 45 degrees, so y and w are both 0.70710677, the sine
    // and the cosine.
    EXPECT_EQ(Quaternionf(0, 0.70710677F, 0, 0.70710677F), EulerToQuaternion(Vector3f(0, kHalfPI, 0)));

    // For a column vector z applies first, then x, then y: R = Ry * Rx * Rz.
    struct Case { double x, y, z; };
    const Case cases[] = {
        { 0.3, 0, 0 }, { 0, 0.4, 0 }, { 0, 0, -0.5 },
        { 0.3, 1.1, -0.7 }, { -1.2, 2.5, 0.9 }, { 1.0, -3.0, 2.0 },
    };
    for (const Case& c : cases)
    {
        Quaternionf q = EulerToQuaternion(Vector3f((float)c.x, (float)c.y, (float)c.z));
        // The rightmost factor acts first. The cases with three non-zero angles tell this order
        // from the others; those with a single angle check each axis and its sign.
        DMat3 expected = DMul(DMul(DRotY(c.y), DRotX(c.x)), DRotZ(c.z));
        ExpectMatrixNear(expected, ToMatrix(q), 2e-6, "euler");
    }
}

TEST(Quaternion, QuaternionToEulerGivesPositiveAngles)
{
    struct Case { Vector3f in; Vector3f expected; };
    // Negative angles come back with a full turn added: -pi/4 becomes 7pi/4. Zero has to stay near
    // 0 and not wrap to 2pi. A y of pi/2 is harmless because only x, the middle rotation, can
    // cause gimbal lock.
    const Case cases[] = {
        { Vector3f(0, kHalfPI, 0), Vector3f(0, kHalfPI, 0) },
        { Vector3f(-kHalfPI * 0.5F, 0, 0), Vector3f(kTwoPI - kHalfPI * 0.5F, 0, 0) },
        { Vector3f(0.3F, 1.1F, 0.7F), Vector3f(0.3F, 1.1F, 0.7F) },
        { Vector3f(0.3F, -1.1F, -0.7F), Vector3f(0.3F, kTwoPI - 1.1F, kTwoPI - 0.7F) },
        { Vector3f(0, 0, 0), Vector3f(0, 0, 0) },
    };
    for (const Case& c : cases)
    {
        Vector3f e = QuaternionToEuler(EulerToQuaternion(c.in));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.expected[i], e[i], 2e-5) << i;
    }

    // A rotation of -pi/2 about x: asin gives -pi/2, made positive as 3pi/2.
    Vector3f e = QuaternionToEuler(AxisAngleToQuaternion(Vector3f(1, 0, 0), -kHalfPI));
    EXPECT_NEAR(3.0 * kDPI / 2.0, e.x, 1e-6);
}

TEST(Quaternion, MatrixToEulerThresholdsAndGimbalLock)
{
    // Only m12 decides the branch; strict at -0.999 and 0.999.
    struct Case { float m12; bool expectedResult; };
    // For Ry * Rx * Rz, m12 equals -sin(x), so the limit of 0.999 corresponds to x at about 87.4
    // degrees on either side.
    const Case cases[] = {
        { -0.9989F, true }, { -0.999F, false }, { -1.0F, false },
        { 0.9989F, true }, { 0.999F, false }, { 1.0F, false }, { 0.0F, true },
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        // The matrix is the identity apart from m12, so it is no real rotation. It exists to steer
        // the branch, which is why only the return value and, when locked, z are examined.
        m.SetIdentity();
        m.Get(1, 2) = c.m12;
        Vector3f euler;
        EXPECT_EQ(c.expectedResult, MatrixToEuler(m, euler)) << c.m12;
        if (!c.expectedResult)
        {
            EXPECT_EQ(0.0F, euler.z);
        }
    }

    // A real gimbal-locked rotation (x = pi/2): the remaining rotation goes into y
    // and recomposing the angles gives the same matrix.
    DMat3 locked = DMul(DMul(DRotY(0.4), DRotX(kDPI / 2)), DRotZ(0.25));
    Matrix3x3f m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = (float)locked.m[r][c];
    Vector3f euler;
    // False reports the lock, yet the angles are still filled in and usable, as the recomposed
    // matrix shows.
    EXPECT_FALSE(MatrixToEuler(m, euler));
    EXPECT_EQ(0.0F, euler.z);
    EXPECT_FLOAT_EQ(kHalfPI, euler.x);
    ExpectMatrixNear(locked, ToMatrix(EulerToQuaternion(euler)), 2e-6, "recomposed");
}

TEST(Quaternion, MatrixToQuaternionEveryBranch)
{
    struct Case { double ax, ay, az, angle; };
    // The trace is 1 + 2 * cos(angle): about 2.53 for 0.7, but -1 for a half turn. There w is 0
    // and cannot serve as a divisor, so the largest diagonal element has to choose the component
    // to start from.
    const Case cases[] = {
        { 0, 1, 0, 0.7 },            // positive trace
        { 1, 0, 0, kDPI },           // largest diagonal x
        { 0, 1, 0, kDPI },           // largest diagonal y
        { 0, 0, 1, kDPI },           // largest diagonal z
        { 0.48, 0.6, 0.64, 2.9 },    // negative trace, mixed
    };
    for (const Case& c : cases)
    {
        DMat3 d = DAxisAngle(c.ax, c.ay, c.az, c.angle);
        Matrix3x3f m;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                m.Get(r, col) = (float)d.m[r][col];
        Quaternionf q;
        MatrixToQuaternion(m, q);
        double s = std::sin(c.angle / 2);
        // A unit quaternion is the axis times the sine of the half angle, with the cosine as w.
        // The conversion may return its negative, so the comparison below accepts both signs.
        Quaternionf expected((float)(c.ax * s), (float)(c.ay * s), (float)(c.az * s), (float)std::cos(c.angle / 2));
        ExpectSameRotation(expected, q, 2e-6F, "matrix to quaternion");
        EXPECT_NEAR(1.0F, Magnitude(q), 1e-6F);
    }
}

TEST(Quaternion, FromToRotation)
{
    // Identity is the answer when the directions agree, and also the fallback when either vector
    // is too short to have a direction: a length of 5e-6 is treated like zero.
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f(0, 3, 0), Vector3f(0, 3, 0)));
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f(1, 0, 0), Vector3f(0, 5e-6F, 0)));

    struct Case { Vector3f from, to; };
    // The first two cases are exactly opposite, where the cross product vanishes, and the last is
    // off by only 1e-5 in z. The others have lengths other than 1 or plain angles.
    const Case cases[] = {
        { Vector3f(1, 0, 0), Vector3f(-1, 0, 0) },
        { Vector3f(0, 0, 2), Vector3f(0, 0, -1) },
        { Vector3f(1, 0, 0), Vector3f(0, 1, 0) },
        { Vector3f(1, 2, 3), Vector3f(-3, 1, 0.5F) },
        { Vector3f(0.6F, 0.8F, 0), Vector3f(-0.6F, -0.8F, 1e-5F) },
    };
    for (const Case& c : cases)
    {
        Quaternionf q = FromToRotation(c.from, c.to);
        // Both sides are normalised because a rotation keeps length: only the direction of from
        // can be brought onto that of to.
        Vector3f rotated = RotateVectorByQuat(q, NormalizeSafe(c.from));
        Vector3f target = NormalizeSafe(c.to);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(target[i], rotated[i], 1e-5F) << i;
        EXPECT_NEAR(1.0F, Magnitude(q), 1e-6F);
    }

    // 180 degrees about an axis perpendicular to x.
    Quaternionf half = FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    // The half angle is 90 degrees, so w = cos 90 = 0, and an axis perpendicular to x has no x
    // component.
    EXPECT_NEAR(0.0F, half.w, 1e-6F);
    EXPECT_NEAR(0.0F, half.x, 1e-6F);
}

TEST(Quaternion, LookRotation)
{
    // A recognisable value that no successful call would produce, since it is not of unit length;
    // it proves that the failing calls below write nothing.
    Quaternionf q(1, 2, 3, 4);
    // Forward parallel to up leaves no sideways direction to build the basis from; a zero forward,
    // below, has no direction at all.
    EXPECT_FALSE(LookRotation(Vector3f(0, 2, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), q) << "output must stay untouched";
    EXPECT_FALSE(LookRotation(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), q);

    // Turning z onto x is +90 degrees about y. The forward length of 5 must not affect the result.
    ASSERT_TRUE(LookRotation(Vector3f(5, 0, 0), Vector3f(0, 1, 0), &q));
    ExpectSameRotation(Quaternionf(0, 0.70710677F, 0, 0.70710677F), q, 1e-6F, "look along x");

    // z goes onto forward; y leans towards up.
    Vector3f forward(1, -2, 0.5F), up(0.2F, 1, 0);
    ASSERT_TRUE(LookRotation(forward, up, &q));
    Vector3f z = RotateVectorByQuat(q, Vector3f::zAxis);
    Vector3f y = RotateVectorByQuat(q, Vector3f::yAxis);
    Vector3f f = NormalizeSafe(forward);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(f[i], z[i], 1e-6F);
    // Cross(up, f) points sideways. Being perpendicular to it keeps y in the plane of up and
    // forward; the next check picks the side facing up.
    EXPECT_NEAR(0.0F, Dot(y, Cross(up, f)), 1e-6F);
    EXPECT_GT(Dot(y, up), 0.0F);
}

TEST(Quaternion, Slerp)
{
    Quaternionf q = AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, 2, 3)), 1.3F);
    // q and -q are the same rotation, so the arc between them has length zero. The result must be
    // q even at t = 1, not the second argument.
    for (float t : { 0.0F, 0.25F, 0.5F, 1.0F })
        ExpectQuaternionNear(q, Slerp(q, -q, t), 1e-6F, "shorter arc keeps q");

    struct Case { float angle, t; };
    // The dot product with the identity is cos(angle / 2): 0.707 for a quarter turn, and 0.995 for
    // 0.2, past the switch. At t = 0.5 the normalised lerp meets the true slerp by symmetry, so
    // one expected formula fits both.
    const Case cases[] = {
        { 1.5707964F, 0.5F },   // acos path
        { 1.5707964F, 0.2F },
        { 0.2F, 0.5F },          // dot >= 0.95: normalised lerp
        { 1.5707964F, 2.0F },   // t is not clamped
        { 1.5707964F, -0.5F },
    };
    for (const Case& c : cases)
    {
        Quaternionf a = Quaternionf::identity();
        Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, c.angle);
        Quaternionf r = Slerp(a, b, c.t);
        // The rotation angle scales with t and a quaternion holds half of it: t = 2 turns 90
        // degrees into 180, so the expected value is (0, 1, 0, 0) up to rounding.
        double expectedHalf = c.angle * c.t / 2.0;
        ExpectQuaternionNear(Quaternionf(0, (float)std::sin(expectedHalf), 0, (float)std::cos(expectedHalf)), r, 2e-6F, "slerp");
    }
}

TEST(Quaternion, NormalizeSafe)
{
    // A magnitude of 1e-6 is too small to divide by, so the identity is returned; (0, 3, 0, 4) has
    // length 5 and becomes (0, 0.6, 0, 0.8).
    EXPECT_EQ(Quaternionf::identity(), NormalizeSafe(Quaternionf(1e-6F, 0, 0, 0)));
    ExpectQuaternionNear(Quaternionf(0, 0.6F, 0, 0.8F), NormalizeSafe(Quaternionf(0, 3, 0, 4)), 1e-7F, "normalise");
}

// The identity and its conjugate skip building their matrix: the result must stay the full
// product's bit for bit, signed zeros and non-finite components included; mixed signs of zero
// and w = -1 take the full product.
TEST(Quaternion, RotateByIdentityKeepsTheFullProductsBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Returning v unchanged would not pass: with (inf, 1, -0) the full product computes 0 * inf
    // for the second component, which is NaN, not 1. Adding +0 to -0 likewise gives +0, so signed
    // zeros may change.
    const Vector3f vectors[] = { { 0.3F, -2.0F, 1.5F }, { -0.0F, 0.0F, -0.0F }, { -0.0F, 2.0F, -0.0F },
                                 { -0.0F, -0.0F, -0.0F }, { inf, 1.0F, -0.0F }, { 1.0F, nan, 2.0F }, { -inf, inf, 0.0F } };
    const Quaternionf rotations[] = { Quaternionf(0.0F, 0.0F, 0.0F, 1.0F), Quaternionf(-0.0F, -0.0F, -0.0F, 1.0F),
                                      Quaternionf(-0.0F, 0.0F, -0.0F, 1.0F), Quaternionf(0.0F, -0.0F, 0.0F, 1.0F),
                                      Quaternionf(0.0F, 0.0F, 0.0F, -1.0F) };
    for (const Quaternionf& q : rotations)
        for (const Vector3f& v : vectors)
        {
            Matrix3x3f m;
            QuaternionToMatrix(q, m);
            // The expected value takes the general route through a matrix, which the shortcut in
            // RotateVectorByQuat has to reproduce.
            const Vector3f expected = m.MultiplyVector3(v);
            const Vector3f actual = RotateVectorByQuat(q, v);
            // Bytes are compared because == would treat 0 and -0 as equal and would reject two
            // identical NaNs.
            EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof expected))
                << "q (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ") v (" << v.x << ", " << v.y << ", " << v.z << ")";
        }
}
