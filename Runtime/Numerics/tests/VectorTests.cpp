/*
 * Checks vector constants, the normalisation helpers, rectangles and boxes against results worked
 * out by hand. Most vector tests walk a table of inputs and expected outputs, with rows picked to
 * land on each side of a threshold or in a degenerate case. Results that go through division or a
 * square root are mostly compared with a tolerance, while constants and box corners use equality.
 */
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Rect.h"
#include "Runtime/Numerics/AABB.h"

#include <gtest/gtest.h>

namespace
{
// EXPECT_NEAR does not stop the test, so one call can report all three components; the label says
// which result was off.
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
}

TEST(Vector, ConstantsAreExact)
{
    // This is the bit pattern of 1e-5F; comparing bits rules out even a one-step difference.
    EXPECT_EQ(0x3727C5ACU, FloatBits(Vector3f::epsilon));
    EXPECT_TRUE(std::isinf(Vector3f::infinity) && Vector3f::infinity > 0);
    EXPECT_EQ(Vector3f(1, 1, 1), Vector3f::one);
    EXPECT_EQ(Vector3f(0, 0, 1), Vector3f::zAxis);
    EXPECT_EQ(Vector2f(0, 1), Vector2f::yAxis);
    EXPECT_EQ(kPI, 3.1415927F);
}

TEST(Vector, NormalizeSafe)
{
    struct Case { Vector3f in; Vector3f expected; };
    // Lengths under 1e-5 give the zero vector: 1e-6 collapses to zero, while 2e-5 is still scaled
    // up to a full unit.
    const Case cases[] = {
        { Vector3f(1e-6F, 0, 0), Vector3f(0, 0, 0) },
        { Vector3f(0, 0, 0), Vector3f(0, 0, 0) },
        { Vector3f(3, 0, 4), Vector3f(0.6F, 0, 0.8F) },
        { Vector3f(0, -2e-5F, 0), Vector3f(0, -1, 0) },
        { Vector3f(-1, -1, -1), Vector3f(-0.57735026F, -0.57735026F, -0.57735026F) },
    };
    for (const Case& c : cases)
        ExpectVectorNear(c.expected, NormalizeSafe(c.in), 1e-7F, "NormalizeSafe");
    EXPECT_EQ(Vector3f(0.6F, 0, 0.8F), NormalizeSafe(Vector3f(3, 0, 4)));
}

TEST(Vector, OrthoNormalVectorIsUnitAndPerpendicular)
{
    struct Case { Vector3f n; Vector3f expected; };
    // The other plane is x-y, where the result is (-y, x, 0) scaled to unit length: (0.6, 0.8, 0)
    // gives (-0.8, 0.6, 0). In the y-z plane it is (0, -z, y), so (0, 0.6, -0.8) gives (0, 0.8,
    // 0.6).
    const Case cases[] = {
        { Vector3f(0, 0, 1), Vector3f(0, -1, 0) },      // |z| above 1/sqrt(2): y-z plane
        { Vector3f(1, 0, 0), Vector3f(0, 1, 0) },
        { Vector3f(0.6F, 0.8F, 0), Vector3f(-0.8F, 0.6F, 0) },
        { Vector3f(0, 0.6F, -0.8F), Vector3f(0, 0.8F, 0.6F) },
    };
    for (const Case& c : cases)
    {
        Vector3f p = OrthoNormalVector(c.n);
        ExpectVectorNear(c.expected, p, 1e-6F, "OrthoNormalVector");
        EXPECT_NEAR(0.0F, Dot(p, c.n), 1e-6F);
        EXPECT_NEAR(1.0F, Magnitude(p), 1e-6F);
    }
}

TEST(Vector, OrthoNormalize)
{
    struct Case { Vector3f u, v, expectedU, expectedV; };
    // In the first row v loses its part along u: (1, 1, 0) - 1 * (1, 0, 0) = (0, 1, 0). With a
    // parallel v nothing remains, and the expected result equals what OrthoNormalVector gives for
    // (0, 0, 1).
    const Case cases[] = {
        { Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) },
        { Vector3f(0, 0, 0), Vector3f(0, 0, 3), Vector3f(1, 0, 0), Vector3f(0, 0, 1) },  // tiny u becomes x
        { Vector3f(0, 0, 5), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, -1, 0) }, // parallel v
    };
    for (const Case& c : cases)
    {
        // Both arguments are rewritten in place, so the table row is copied first.
        Vector3f u = c.u, v = c.v;
        OrthoNormalize(&u, &v);
        ExpectVectorNear(c.expectedU, u, 1e-6F, "u");
        ExpectVectorNear(c.expectedV, v, 1e-6F, "v");
    }
}

TEST(Vector, NormalizeRobust)
{
    struct Case { Vector3f in; Vector3f expected; float expectedInvLength; };
    // Unlike NormalizeSafe, a zero input yields the y axis, and an inverse length of 0 marks that
    // case. Otherwise it is 1 / length, such as 1 / sqrt(8) = 0.35355339 for (2, 2, 0).
    const Case cases[] = {
        { Vector3f(3, 0, 4), Vector3f(0.6F, 0, 0.8F), 0.2F },
        { Vector3f(-4, 3, 0), Vector3f(-0.8F, 0.6F, 0), 0.2F },
        { Vector3f(0, 0, -2), Vector3f(0, 0, -1), 0.5F },
        { Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0F },
        { Vector3f(1e-6F, -5e-6F, 0), Vector3f(0, 1, 0), 0.0F },    // below 1e-5 counts as zero
        { Vector3f(2, 2, 0), Vector3f(0.70710677F, 0.70710677F, 0), 0.35355339F },
    };
    for (const Case& c : cases)
    {
        // No row expects -1, so an output that was never written shows up.
        float invLength = -1.0F;
        Vector3f v = NormalizeRobust(c.in, invLength);
        ExpectVectorNear(c.expected, v, 1e-6F, "NormalizeRobust");
        EXPECT_NEAR(c.expectedInvLength, invLength, 1e-6F);
    }

    // Plain normalisation overflows here (the squared length is beyond float range).
    float invLength;
    Vector3f big = NormalizeRobust(Vector3f(3e30F, 0, 4e30F), invLength);
    ExpectVectorNear(Vector3f(0.6F, 0, 0.8F), big, 1e-6F, "huge");
    // The length is 5e30, hence 2e-31; the 1e-6 tolerance used above would accept 0 here.
    EXPECT_NEAR(2e-31, invLength, 1e-37);
}

TEST(Rect, DefaultIsZeroAndContainsIsHalfOpen)
{
    Rectf r;
    EXPECT_EQ(Rectf(0, 0, 0, 0), r);
    // The arguments are x, y, width and height, so the far edges are x = 1 + 3 = 4 and y = 2 + 4 =
    // 6, and both lie outside.
    Rectf s(1, 2, 3, 4);
    EXPECT_TRUE(s.Contains(1, 2));
    EXPECT_FALSE(s.Contains(4, 2));
    EXPECT_FALSE(s.Contains(1, 6));
    EXPECT_EQ(4.0F, s.GetXMax());
}

TEST(AABB, MinMaxAndEncapsulate)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f(0, 1, 2), box.GetMin());
    EXPECT_EQ(Vector3f(2, 3, 4), box.GetMax());
    // The point stretches only the sides it passes: minimum y goes from 1 to 0 and maximum x from
    // 2 to 4.
    box.Encapsulate(Vector3f(4, 0, 3));
    EXPECT_EQ(Vector3f(0, 0, 2), box.GetMin());
    EXPECT_EQ(Vector3f(4, 3, 4), box.GetMax());
    // This point is a corner of the box; unlike Rectf::Contains, the far faces count as inside.
    EXPECT_TRUE(box.IsInside(Vector3f(4, 0, 2)));
    EXPECT_FALSE(box.IsInside(Vector3f(4.1F, 0, 2)));
}
