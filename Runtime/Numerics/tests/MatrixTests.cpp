/*
 * Tests the 4x4 and 3x3 float matrices: layout, projections, translation-rotation-scale
 * composition, products, inverses, bulk transforms and classification. Expected values come from
 * small hand calculations, from double-precision sums, or from a second route through the library
 * that must agree. FromRows and TRS build the inputs, and ExpectProductIsIdentity judges an
 * inverse by multiplying it back. Failure paths are checked too, including what each inversion
 * leaves in its output.
 */
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/tests/DoubleReference.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Row-major literal into a column-major matrix.
Matrix4x4f FromRows(std::initializer_list<float> rows)
{
    // Value number i goes to row i / 4, column i % 4, so the seventh value (i = 6) lands at row 1,
    // column 2. The list must hold sixteen values; more would index past row 3.
    Matrix4x4f m;
    int i = 0;
    for (float v : rows)
    {
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

// a * b in double, compared against the identity.
void ExpectProductIsIdentity(const Matrix4x4f& a, const Matrix4x4f& b, double tolerance)
{
    // Summing in double keeps this check's own rounding far below the tolerance, so a failure
    // points at the matrices rather than at the test.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += (double)a.Get(r, k) * (double)b.Get(k, c);
            EXPECT_NEAR(r == c ? 1.0 : 0.0, sum, tolerance) << "row " << r << " column " << c;
        }
}

Matrix4x4f TRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    // For a point p the result acts as t + rotate(q, s * p): scale first, then rotation, then
    // translation.
    Matrix4x4f m;
    m.SetTRS(t, q, s);
    return m;
}

// An oblique axis makes all nine rotation entries non-zero, so swapped rows, columns or signs show
// up. It is normalised first because the axis given is not of unit length.
const Quaternionf kSomeRotation = AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, -2, 0.5F)), 0.9F);
}

TEST(Matrix4x4, LayoutIsColumnMajorWithTranslationAt12)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(7, 8, 9));
    // Element (row, column) sits at index column * 4 + row, so the translation in column 3 fills
    // 12 to 14 and Get(2, 3) is element 14.
    EXPECT_EQ(7.0F, m[12]);
    EXPECT_EQ(8.0F, m[13]);
    EXPECT_EQ(9.0F, m[14]);
    EXPECT_EQ(&m.Get(2, 3), &m[14]);
    Vector3f p = m.MultiplyPoint3(Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f(8, 9, 10), p);
    // Directions ignore the translation, so the vector comes back unchanged where the point above
    // moved to (8, 9, 10).
    EXPECT_EQ(Vector3f(1, 1, 1), m.MultiplyVector3(Vector3f(1, 1, 1)));
}

TEST(Matrix4x4, SetPerspective)
{
    struct Case { float fov, aspect, zNear, zFar; };
    const Case cases[] = { { 90, 1, 1, 3 }, { 60, 1.5F, 0.3F, 1000 }, { 30, 0.5F, 2, 10 } };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetPerspective(c.fov, c.aspect, c.zNear, c.zFar);
        // The field of view is a full vertical angle in degrees; half of it in radians goes into
        // the cotangent. For 90 degrees that is cot 45 = 1.
        double cot = 1.0 / std::tan(c.fov * 0.5 * 3.14159265358979 / 180.0);
        for (int i = 0; i < 16; ++i)
        {
            double expected = 0;
            if (i == 0) expected = cot / c.aspect;
            if (i == 5) expected = cot;
            if (i == 10) expected = ((double)c.zNear + c.zFar) / ((double)c.zNear - c.zFar);
            if (i == 14) expected = 2.0 * c.zNear * c.zFar / ((double)c.zNear - c.zFar);
            if (i == 11) expected = -1;
            // The tolerance grows with the expected value, so large entries are judged relatively
            // and zero entries still get an absolute 1e-5.
            EXPECT_NEAR(expected, m[i], 1e-5 * (1 + std::fabs(expected))) << "element " << i << " fov " << c.fov;
        }
    }
    Matrix4x4f m;
    m.SetPerspective(90, 1, 1, 3);
    EXPECT_FLOAT_EQ(1.0F, m[0]);
    EXPECT_FLOAT_EQ(1.0F, m[5]);
    // With near 1 and far 3: (1 + 3) / (1 - 3) = -2 and 2 * 1 * 3 / (1 - 3) = -3.
    EXPECT_EQ(-2.0F, m[10]);
    EXPECT_EQ(-3.0F, m[14]);
    EXPECT_EQ(-1.0F, m[11]);
    EXPECT_EQ(0.0F, m[15]);

    // Near and far map to depths -1 and +1.
    Vector3f nearPoint, farPoint;
    // The camera looks down -z and w becomes -z. At z = -1 the depth is (2 - 3) / 1 = -1; at z =
    // -3 it is (6 - 3) / 3 = 1.
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), nearPoint));
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -3), farPoint));
    EXPECT_FLOAT_EQ(-1.0F, nearPoint.z);
    EXPECT_FLOAT_EQ(1.0F, farPoint.z);
}

TEST(Matrix4x4, SetOrthoMapsTheBoxToTheCube)
{
    Matrix4x4f m;
    // Arguments are left, right, bottom, top, near, far. Width 4 gives 2 / 4 = 0.5 with offset -(3
    // - 1) / 4 = -0.5; depth 4 gives -0.5 with offset -(5 + 1) / 4 = -1.5.
    m.SetOrtho(-1, 3, -2, 2, 1, 5);
    EXPECT_EQ(0.5F, m[0]);
    EXPECT_EQ(-0.5F, m[12]);
    EXPECT_EQ(0.5F, m[5]);
    EXPECT_EQ(0.0F, m[13]);
    EXPECT_EQ(-0.5F, m[10]);
    EXPECT_EQ(-1.5F, m[14]);
    EXPECT_EQ(1.0F, m[15]);
    // Near and far are distances along -z, so the near corner of the box has z = -1 and the far
    // one z = -5.
    EXPECT_EQ(Vector3f(-1, -1, -1), m.MultiplyPoint3(Vector3f(-1, -2, -1)));
    EXPECT_EQ(Vector3f(1, 1, 1), m.MultiplyPoint3(Vector3f(3, 2, -5)));
}

TEST(Matrix4x4, SetTRSAndSetTRInverse)
{
    // The unequal scale with a negative z component exposes a wrong order of scale and rotation,
    // which a uniform scale would hide.
    Vector3f t(1, -2, 3), s(2, 0.5F, -1.5F), p(0.3F, 4, -1);
    Matrix4x4f m = TRS(t, kSomeRotation, s);
    Vector3f expected = t + RotateVectorByQuat(kSomeRotation, Scale(s, p));
    Vector3f actual = m.MultiplyPoint3(p);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5F);

    Matrix4x4f tr, inverse;
    tr.SetTR(t, kSomeRotation);
    inverse.SetTRInverse(t, kSomeRotation);
    // Both orders are checked, so the inverse has to hold from the left and from the right.
    ExpectProductIsIdentity(tr, inverse, 1e-6);
    ExpectProductIsIdentity(inverse, tr, 1e-6);
}

TEST(Matrix4x4, Products)
{
    Matrix4x4f a = TRS(Vector3f(1, 2, 3), kSomeRotation, Vector3f(1, 2, 3));
    Matrix4x4f b = TRS(Vector3f(-4, 0, 1), Conjugate(kSomeRotation), Vector3f(0.5F, 1, 1));
    Matrix4x4f full, affine;
    MultiplyMatrices4x4(&a, &b, &full);
    // The 3x4 product may skip the bottom row's arithmetic because both inputs end in 0, 0, 0, 1,
    // but it still has to write that row, as elements 3 and 15 show.
    MultiplyMatrices3x4(a, b, affine);
    EXPECT_TRUE(CompareApproximately(full, affine, 1e-6F));
    EXPECT_EQ(0.0F, affine[3]);
    EXPECT_EQ(1.0F, affine[15]);

    // (a * b) p = a (b p)
    Vector3f p(1, -1, 2);
    Vector3f viaProduct = full.MultiplyPoint3(p);
    Vector3f viaSteps = a.MultiplyPoint3(b.MultiplyPoint3(p));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(viaSteps[i], viaProduct[i], 1e-5F);

    Matrix4x4f c = a;
    // Compound assignment multiplies on the right, c = c * b, and has to cope with its target also
    // being an operand.
    c *= b;
    EXPECT_TRUE(CompareApproximately(full, c, 1e-7F));

    Matrix4x4f t;
    TransposeMatrix4x4(&a, &t);
    EXPECT_EQ(a.Get(1, 3), t.Get(3, 1));
    // Source and destination are the same matrix here: elements must be swapped, not overwritten
    // before they are read. Transposing twice restores a.
    TransposeMatrix4x4(&t, &t);
    EXPECT_TRUE(CompareApproximately(a, t, 1e-9F));
}

TEST(Matrix4x4, InvertFull)
{
    const Matrix4x4f cases[] = {
        TRS(Vector3f(1, 2, 3), kSomeRotation, Vector3f(2, 3, 0.25F)),
        // A zero pivot in the first column: needs row exchange.
        FromRows({ 0, 1, 0, 0,  1, 0, 0, 0,  0, 0, 0, 1,  0, 0, 1, 0 }),
        FromRows({ 2, -1, 0, 3,  1e-3F, 4, 1, 0,  0, 2, 5, -1,  1, 0, 0, 2 }),
        FromRows({ 1.5F, 0, 0, 0,  0, 2, 0, 0,  0, 0, -1, -0.2F,  0, 0, -1, 0 }),   // projection
    };
    for (const Matrix4x4f& m : cases)
    {
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), inverse.GetPtr()));
        ExpectProductIsIdentity(m, inverse, 1e-5);

        // The member version reads and writes the same storage and must agree with the two-buffer
        // call.
        Matrix4x4f inPlace = m;
        ASSERT_TRUE(inPlace.Invert_Full());
        EXPECT_TRUE(CompareApproximately(inverse, inPlace, 1e-7F));
    }

    // The zero second row makes the determinant zero, so no pivot can be found for every column.
    Matrix4x4f singular = FromRows({ 1, 2, 3, 4,  0, 0, 0, 0,  5, 6, 7, 8,  0, 0, 0, 1 });
    Matrix4x4f out = Matrix4x4f::identity;
    // The odd value marks the output, so a failed call that reset it to the identity, or to zero,
    // would be noticed by the memcmp.
    out[3] = 42.0F;
    Matrix4x4f before = out;
    EXPECT_FALSE(InvertMatrix4x4_Full(singular.GetPtr(), out.GetPtr()));
    EXPECT_EQ(0, std::memcmp(&before, &out, sizeof(out))) << "output must stay untouched";
}

TEST(Matrix4x4, InvertGeneral3D)
{
    // An affine matrix, with bottom row 0, 0, 0, 1, for which this routine must match the full
    // inversion.
    Matrix4x4f m = TRS(Vector3f(1, 2, 3), kSomeRotation, Vector3f(2, 3, 0.25F));
    Matrix4x4f inverse, full;
    ASSERT_TRUE(InvertMatrix4x4_General3D(m.GetPtr(), inverse.GetPtr()));
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), full.GetPtr()));
    EXPECT_TRUE(CompareApproximately(full, inverse, 1e-5F));
    ExpectProductIsIdentity(m, inverse, 1e-5);
    EXPECT_EQ(1.0F, inverse[15]);

    // The determinant limit: det^2 < 1e-25, that is |det| below about 3.2e-13.
    struct Case { float scale; bool invertible; };
    // A uniform scale s has determinant s^3. For 5e-5 that is 1.25e-13, squared about 1.6e-26,
    // below the limit; for 1e-4 it is 1e-12, squared 1e-24, above it.
    const Case cases[] = { { 1e-7F, false }, { 5e-5F, false }, { 1e-4F, true }, { 1.0F, true } };
    for (const Case& c : cases)
    {
        Matrix4x4f scaled;
        scaled.SetScale(Vector3f(c.scale, c.scale, c.scale));
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_EQ(c.invertible, InvertMatrix4x4_General3D(scaled.GetPtr(), out.GetPtr())) << c.scale;
        // On failure this routine zeroes the output, unlike InvertMatrix4x4_Full, which leaves it
        // untouched. On success the diagonal is 1 / scale, compared with a relative tolerance.
        if (!c.invertible)
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(0.0F, out[i]);
        else
            EXPECT_NEAR(1.0 / c.scale, out[0], 1e-6 / c.scale);
    }
}

TEST(Matrix4x4, TransformPointsAndDirectionsWithStrides)
{
    // The padding makes the input stride larger than the packed output stride, so mixing up the
    // two strides, or ignoring them, reads the 9s as coordinates.
    struct Vertex { Vector3f position; float pad; };
    Vertex in[3] = { { Vector3f(1, 0, 0), 9 }, { Vector3f(0, 1, 0), 9 }, { Vector3f(0, 0, 1), 9 } };
    Vector3f out[3];
    Matrix4x4f m = TRS(Vector3f(10, 20, 30), Quaternionf::identity(), Vector3f(2, 2, 2));
    TransformPoints3x4(m, &in[0].position, sizeof(Vertex), out, sizeof(Vector3f), 3);
    EXPECT_EQ(Vector3f(12, 20, 30), out[0]);
    EXPECT_EQ(Vector3f(10, 22, 30), out[1]);
    EXPECT_EQ(Vector3f(10, 20, 32), out[2]);
    EXPECT_EQ(9.0F, in[0].pad);

    // Directions take the scale of 2 but not the translation, and are not renormalised: (1, 0, 0)
    // becomes (2, 0, 0).
    TransformDirections(m, &in[0].position, sizeof(Vertex), out, sizeof(Vector3f), 3);
    EXPECT_EQ(Vector3f(2, 0, 0), out[0]);
    EXPECT_EQ(Vector3f(0, 0, 2), out[2]);
}

TEST(Matrix4x4, CompareApproximatelyIsStrict)
{
    Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
    // 0.5 is exact in binary, so the difference equals the tolerance precisely and separates a
    // strict comparison from one that admits equality.
    b[7] = 0.5F;
    EXPECT_FALSE(CompareApproximately(a, b, 0.5F));
    EXPECT_TRUE(CompareApproximately(a, b, 0.5001F));
}

TEST(Matrix4x4, ComputeTransformType)
{
    struct Case { Vector3f scale; TransformType expected; float expectedUniformScale; };
    // Deviations of 5e-6 still count as unit scale. The factor is a length, so (-3, 3, 3) reports
    // 3 and loses the mirroring; a zero scale is classed as non-uniform with factor 1.
    const Case cases[] = {
        { Vector3f(1, 1, 1), kNoScaleTransform, 1 },
        { Vector3f(1 + 5e-6F, 1, 1 - 5e-6F), kNoScaleTransform, 1 },
        { Vector3f(2, 2, 2), kUniformScaleTransform, 2 },
        { Vector3f(-3, 3, 3), kUniformScaleTransform, 3 },
        { Vector3f(1, 2, 1), kNonUniformScaleTransform, 1 },
        { Vector3f(0, 0, 0), kNonUniformScaleTransform, 1 },
    };
    for (const Case& c : cases)
    {
        // Starts at a value that no case expects, so a path that forgets to write the factor
        // fails.
        float uniform = -1;
        Matrix4x4f m = TRS(Vector3f(5, 5, 5), kSomeRotation, c.scale);
        EXPECT_EQ(c.expected, ComputeTransformType(m, uniform)) << c.scale.x << " " << c.scale.y;
        EXPECT_NEAR(c.expectedUniformScale, uniform, 1e-6F);
    }
}

TEST(Matrix3x3, InvertAndBasis)
{
    Matrix3x3f m;
    // The three vectors become columns, so the 2 in the first one is found at row 1, column 0.
    m.SetBasis(Vector3f(1, 2, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 4));
    EXPECT_EQ(2.0F, m.Get(1, 0));
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = m * inverse;
    EXPECT_TRUE(CompareApproximately(Matrix3x3f::identity, product, 1e-6F));

    Matrix3x3f singular;
    // The second column is twice the first, which makes the determinant zero; a failed Invert has
    // to leave the matrix bit for bit as it was.
    singular.SetBasis(Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(0, 0, 1));
    Matrix3x3f unchanged = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(0, std::memcmp(&unchanged, &singular, sizeof(singular)));

    Matrix3x3f it = m;
    it.InvertTranspose();
    EXPECT_NEAR(inverse.Get(0, 1), it.Get(1, 0), 1e-7F);

    // Taking the 3x3 part drops the translation (9, 9, 9) and leaves only the scale on the
    // diagonal.
    Matrix3x3f fromBig(TRS(Vector3f(9, 9, 9), Quaternionf::identity(), Vector3f(2, 3, 4)));
    Matrix3x3f expected;
    expected.SetScale(Vector3f(2, 3, 4));
    EXPECT_TRUE(CompareApproximately(expected, fromBig, 0.0000001F));
}

TEST(Matrix3x3, SetFromToRotationNearlyOpposite)
{
    // Both choices of the helper axis: from (1, 0, 0) has a zero first candidate.
    const Vector3f froms[] = { Vector3f(1, 0, 0), Vector3f(0, 0, 1), NormalizeSafe(Vector3f(1, 2, 3)) };
    for (const Vector3f& from : froms)
    {
        Matrix3x3f m;
        // The cross product of a vector and its opposite is zero and gives no axis, so the method
        // has to pick a perpendicular one itself. Any such axis is valid, hence the checks on the
        // result's properties instead of fixed elements.
        m.SetFromToRotation(from, -from);
        Vector3f r = m.MultiplyVector3(from);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(-from[i], r[i], 1e-6F);
        // A proper rotation: orthonormal columns, determinant +1.
        Vector3f c0(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
        Vector3f c1(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
        Vector3f c2(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
        // The triple product of the columns is the determinant. A value of -1 would mean a
        // reflection, which can also send from to -from.
        EXPECT_NEAR(1.0F, Dot(Cross(c0, c1), c2), 1e-6F);
        EXPECT_NEAR(0.0F, Dot(c0, c1), 1e-6F);
    }

    Matrix3x3f same;
    same.SetFromToRotation(Vector3f(0, 1, 0), Vector3f(0, 1, 0));
    // Compared as bytes, so equal directions must give the exact identity, without rounding
    // residue or negative zeros.
    EXPECT_EQ(0, std::memcmp(&same, &Matrix3x3f::identity, sizeof(same)));

    // General case against the axis-angle reference: x onto y is 90 degrees about z.
    Matrix3x3f quarter;
    quarter.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(0, 1, 0));
    DMat3 expected = DAxisAngle(0, 0, 1, 3.14159265358979 / 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected.m[r][c], quarter.Get(r, c), 1e-7);
}
