/*
 * Tests the box, sphere, plane and triangle helpers with small cases whose results can be worked
 * out by hand. Boxes are given as centre and extent, where the extent is half the size along each
 * axis. Contact is treated in two ways that the cases pin down: touching a frustum plane counts as
 * inside, while a box that merely touches a sphere or another box does not intersect it.
 */
#include "Runtime/GfxDevice/GeometryUtils.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
const float kPi = 3.14159265358979f;

// The axis must have unit length. A quaternion holds the half angle, hence 360 and not 180: 90
// degrees gives pi/4, so the sine and cosine are both about 0.7071.
Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
	float half = degrees * kPi / 360.0f;
	float s = std::sin(half);
	return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
	for (int i = 0; i < 3; ++i)
		EXPECT_NEAR(expected[i], actual[i], 1e-4f) << what << " component " << i;
}

// The new extent along an axis is the sum of the old extents weighted by the absolute matrix
// entries. For a unit box turned 45 degrees, x becomes 0.7071 + 0.7071 = 1.4142.
TEST(GeometryUtilsTest, TransformAABBByMatrix)
{
	struct Case
	{
		const char* name;
		Matrix4x4f matrix;
		AABB box;
		Vector3f center, extent;
	};
	Matrix4x4f rotateZ45, translateScale;
	QuaternionToMatrix(AxisAngle(Vector3f(0, 0, 1), 45), rotateZ45);
	// The negative scale must not produce a negative extent: y goes from 2 to 6, while the
	// centre's y goes from 1 to -3.
	translateScale.SetScale(Vector3f(2, -3, 1)).SetPosition(Vector3f(10, 0, -5));
	const float r2 = std::sqrt(2.0f);
	const Case cases[] = {
		{ "identity", Matrix4x4f::identity, AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), Vector3f(1, 2, 3), Vector3f(1, 1, 1) },
		{ "45 degrees about z", rotateZ45, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), Vector3f(0, 0, 0), Vector3f(r2, r2, 1) },
		{ "45 degrees, off centre", rotateZ45, AABB(Vector3f(1, 0, 0), Vector3f(1, 0, 2)), Vector3f(r2 / 2, r2 / 2, 0),
			Vector3f(r2 / 2, r2 / 2, 2) },
		{ "mirrored scale and translation", translateScale, AABB(Vector3f(1, 1, 1), Vector3f(1, 2, 3)), Vector3f(12, -3, -4),
			Vector3f(2, 6, 3) },
	};
	for (const Case& c : cases)
	{
		AABB out;
		TransformAABB(c.box, c.matrix, out);
		ExpectNear(c.center, out.m_Center, c.name);
		ExpectNear(c.extent, out.m_Extent, c.name);
	}
}

// Uses the matrix version as the reference for the position and rotation version, then goes back
// through the inverse.
TEST(GeometryUtilsTest, PositionRotationTransformsAndTheirInverse)
{
	struct Case
	{
		Vector3f position;
		Quaternionf rotation;
	};
	const Case cases[] = {
		{ Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1) },
		{ Vector3f(5, -2, 1), AxisAngle(Vector3f(0, 1, 0), 90) },
		{ Vector3f(-1, 4, 8), AxisAngle(Vector3f(0.6f, 0, 0.8f), 33) },
	};
	const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
	for (const Case& c : cases)
	{
		AABB moved, back;
		TransformAABBByPosRot(box, c.position, c.rotation, moved);
		Matrix4x4f matrix;
		matrix.SetTR(c.position, c.rotation);
		AABB byMatrix;
		TransformAABB(box, matrix, byMatrix);
		ExpectNear(byMatrix.m_Center, moved.m_Center, "centre agrees with the matrix form");
		ExpectNear(byMatrix.m_Extent, moved.m_Extent, "extent agrees with the matrix form");
		InverseTransformAABBByPosRot(moved, c.position, c.rotation, back);
		// Only the centre is compared. An axis-aligned box around a rotated box is generally
		// larger, and rotating back does not shrink it again.
		ExpectNear(box.m_Center, back.m_Center, "the inverse undoes the centre");
	}
	// A quarter turn about y takes +x to -z.
	AABB turned;
	TransformAABBByPosRot(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), Vector3f(0, 0, 0), AxisAngle(Vector3f(0, 1, 0), 90), turned);
	ExpectNear(Vector3f(0, 0, -1), turned.m_Center, "quarter turn centre");
	// Extents have no sign, so the quarter turn simply swaps x and z.
	ExpectNear(Vector3f(3, 2, 1), turned.m_Extent, "quarter turn extent");
}

TEST(GeometryUtilsTest, CornersDistancesAndArea)
{
	Vector3f corners[8];
	GetAABBCorners(AABB(Vector3f(1, 1, 1), Vector3f(1, 2, 3)), corners);
	// Fixes the corner order: around the face with the smallest z, starting at the minimum corner,
	// then the same way around the face with the largest z. Here the minimum is (0, -1, -2) and
	// the maximum (2, 3, 4).
	const Vector3f expected[8] = {
		Vector3f(0, -1, -2), Vector3f(2, -1, -2), Vector3f(2, 3, -2), Vector3f(0, 3, -2),
		Vector3f(0, -1, 4), Vector3f(2, -1, 4), Vector3f(2, 3, 4), Vector3f(0, 3, 4),
	};
	for (int i = 0; i < 8; ++i)
		ExpectNear(expected[i], corners[i], "corner");

	const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
	struct DistanceCase
	{
		Vector3f point;
		float squared;
	};
	// Only the part of the offset beyond the box counts, and points inside or on the surface give
	// 0. For (-2, 3, 0) the excess is 1 in x and 2 in y, so the squared distance is 1 + 4 = 5.
	const DistanceCase distances[] = {
		{ Vector3f(0, 0, 0), 0 }, { Vector3f(1, -1, 1), 0 }, { Vector3f(3, 0, 0), 4 }, { Vector3f(-2, 3, 0), 5 },
		{ Vector3f(2, 2, -2), 3 },
	};
	for (const DistanceCase& c : distances)
		EXPECT_FLOAT_EQ(c.squared, SqrDistancePointAABB(c.point, unit));

	EXPECT_FLOAT_EQ(0.5f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)));
	// The edges from the first corner are 3 and 4 long and perpendicular, so the area is 12 / 2.
	// The next case has its points on one line and must give 0.
	EXPECT_FLOAT_EQ(6.0f, TriangleArea3D(Vector3f(0, 0, 1), Vector3f(0, 3, 1), Vector3f(0, 0, 5)));
	EXPECT_FLOAT_EQ(0.0f, TriangleArea3D(Vector3f(1, 1, 1), Vector3f(2, 2, 2), Vector3f(3, 3, 3)));
}

// The box |x|, |y|, |z| <= 10 seen from inside: every normal points inwards.
const Plane kBoxFrustum[6] = {
	Plane(Vector3f(1, 0, 0), 10), Plane(Vector3f(-1, 0, 0), 10), Plane(Vector3f(0, 1, 0), 10),
	Plane(Vector3f(0, -1, 0), 10), Plane(Vector3f(0, 0, 1), 10), Plane(Vector3f(0, 0, -1), 10),
};

TEST(GeometryUtilsTest, BoxesAndSpheresAgainstPlanesAndFrustums)
{
	struct Case
	{
		const char* name;
		AABB box;
		bool insideFrustum;
	};
	// The side plane is at x = 10, so a box of extent 1 centred at 11 just reaches it and still
	// counts, while one at 11.01 does not.
	const Case cases[] = {
		{ "centre", AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), true },
		{ "straddles a side", AABB(Vector3f(10.5f, 0, 0), Vector3f(1, 1, 1)), true },
		{ "touches a side from outside", AABB(Vector3f(11, 0, 0), Vector3f(1, 1, 1)), true },
		{ "just outside", AABB(Vector3f(11.01f, 0, 0), Vector3f(1, 1, 1)), false },
		{ "outside behind the far plane", AABB(Vector3f(0, 0, -30), Vector3f(5, 5, 5)), false },
		{ "larger than the frustum", AABB(Vector3f(0, 0, 0), Vector3f(50, 50, 50)), true },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.insideFrustum, IntersectAABBFrustum(c.box, kBoxFrustum)) << c.name;
		// Takes only the x extent as radius, which works because all these boxes are cubes. The
		// sphere then reaches as far along each axis as the box, so the same expectation applies.
		Sphere bounding(c.box.m_Center, c.box.m_Extent.x);
		EXPECT_EQ(c.insideFrustum, IntersectSphereFrustum(bounding.center, bounding.radius, kBoxFrustum)) << c.name;
	}
	// With a plane count of 0 there is nothing to reject the shape, so even a distant one passes.
	EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(100, 0, 0), Vector3f(1, 1, 1)), kBoxFrustum, 0)) << "no planes";
	EXPECT_TRUE(IntersectSpherePlanes(Vector3f(100, 0, 0), 1, kBoxFrustum, 0));
	// A rotated plane uses the box's reach along its normal.
	const Plane diagonal(Vector3f(0.70710678f, 0.70710678f, 0), 0);
	// The box reaches 0.7071 * (1 + 1) = 1.414 along the normal. Its centre is 0.99 behind the
	// plane here, so it still crosses; in the next case it is 2.12 behind and does not.
	EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(-1.4f, 0, 0), Vector3f(1, 1, 1)), &diagonal, 1));
	EXPECT_FALSE(IntersectAABBPlanes(AABB(Vector3f(-3, 0, 0), Vector3f(1, 1, 1)), &diagonal, 1));
}

TEST(GeometryUtilsTest, BoxSphereAndBoxBoxContactIsStrict)
{
	const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
	struct SphereCase
	{
		Sphere sphere;
		bool intersects;
	};
	// The corner of the box nearest to (2, 2, 0) is (1, 1, 0) in that plane, at a distance of
	// 1.414. Radius 1.5 therefore hits and 1.4 misses, although both would reach the box's sides
	// along a single axis.
	const SphereCase spheres[] = {
		{ Sphere(Vector3f(0, 0, 0), 0.1f), true },
		{ Sphere(Vector3f(3, 0, 0), 2.0f), false },   // its surface just touches the box
		{ Sphere(Vector3f(3, 0, 0), 2.01f), true },
		{ Sphere(Vector3f(2, 2, 0), 1.5f), true },
		{ Sphere(Vector3f(2, 2, 0), 1.4f), false },
	};
	for (const SphereCase& c : spheres)
		EXPECT_EQ(c.intersects, IntersectAABBSphere(unit, c.sphere)) << c.sphere.center.x << ", r " << c.sphere.radius;

	struct BoxCase
	{
		AABB other;
		bool intersects;
	};
	const BoxCase boxes[] = {
		{ AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), false },   // shares a face
		{ AABB(Vector3f(1.9f, 0, 0), Vector3f(1, 1, 1)), true },
		{ AABB(Vector3f(1.5f, 1.5f, 1.5f), Vector3f(1, 1, 1)), true },
		{ AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), false },
		{ AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), true },
	};
	for (const BoxCase& c : boxes)
	{
		EXPECT_EQ(c.intersects, IntersectAABBAABB(unit, c.other));
		// Swapping the two boxes must not change the answer, including when one contains the
		// other.
		EXPECT_EQ(c.intersects, IntersectAABBAABB(c.other, unit));
	}
}

TEST(GeometryUtilsTest, NextPowerOfTwo)
{
	// Zero stays zero and exact powers are returned unchanged. The last two cases reach
	// 0x80000000, the largest power of two that fits in 32 bits.
	const uint32_t cases[][2] = {
		{ 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 1025, 2048 }, { 1024, 1024 }, { 0x40000001u, 0x80000000u },
		{ 0x80000000u, 0x80000000u },
	};
	for (const auto& c : cases)
		EXPECT_EQ(c[1], NextPowerOfTwo(c[0])) << c[0];
}
}
