/*
 * Checks the camera's arithmetic: pixel rounding, projection planes, clamping of settings,
 * viewport rectangles, conversions between screen and world, and the parameters handed to culling.
 * Most tests are tables of inputs and expected results run through one camera, with the failing
 * row's input printed beside the mismatch. The settings tests use a 480x320 window, so an aspect
 * of 1.5 lies behind many expected numbers. Others lean on the defaults of a new camera, such as a
 * near distance of 0.3 and a view along +z.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

namespace
{
// Compares component by component, so the tolerance bounds each axis and not the length of the
// difference. A tolerance of 0 demands equal values.
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const std::string& what = "")
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

class CameraSettingsTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Replaces the 8x4 window of the base fixture and so must follow its SetUp, which creates
        // the render manager.
        m_RenderManager->SetWindowRect(Rectf(0, 0, 480, 320));
    }
};
}

TEST(CameraUtilTest, RectToPixelRectRoundsHalvesUpAndNegativesDown)
{
    // The rows follow floor(v + 0.5): 0.5 gives 1, 0.49 gives 0, and -1.6 gives floor(-1.1) = -2.
    // Width and height are rounded on their own, not taken from the rounded right and top edges:
    // in the first row 10.4 becomes 10, although the edges -0.7 and 9.7 would round to -1 and 10,
    // which are 11 apart.
    struct Case { Rectf rect; PixelRect expected; };
    const Case cases[] = {
        { Rectf(-0.7F, 2.4F, 10.4F, 10.6F), PixelRect(-1, 2, 10, 11) },
        { Rectf(0.5F, 0.49F, 0.5F, 0.49F), PixelRect(1, 0, 1, 0) },
        { Rectf(-1.6F, -2.6F, 3.0F, 4.0F), PixelRect(-2, -3, 3, 4) },
        { Rectf(240.0F, 0.0F, 240.0F, 320.0F), PixelRect(240, 0, 240, 320) },
        // x + 0.5 a whole negative number: that number, not the next one down.
        { Rectf(-1.5F, -2.5F, 1.0F, 1.0F), PixelRect(-1, -2, 1, 1) },
        { Rectf(-4.5F, -100.5F, 1.0F, 1.0F), PixelRect(-4, -100, 1, 1) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, RectToPixelRect(c.rect)) << c.rect.x << "," << c.rect.y;
}

namespace
{
// A device that shifts screen-space positions by half a texel.
class HalfTexelDevice : public GfxDeviceGLES20
{
public:
    // The flag is the only difference from the plain ES 2 device, so the test sees the effect of
    // the offset alone.
    HalfTexelDevice() { m_UsesHalfTexelOffset = true; }
};
}

TEST_F(CameraTest, FullScreenOrthoShiftsHalfATexelAndFlipsOnlyVerticallyOnTheBackBuffer)
{
    HalfTexelDevice device;
    SetGfxDevice(&device);
    // The size of a texel comes from the viewport: over 8x4, half a texel is 0.5 / 8 = 0.0625
    // across and 0.5 / 4 = 0.125 up.
    device.SetViewport(0, 0, 8, 4);
    const struct
    {
        // When set, the shift is suppressed even though the device asks for it, and the plain 0..1
        // range is expected.
        bool noOffset;
        float dx, dy;
    } cases[] = { { false, 0.5F / 8, -0.5F / 4 }, { true, 0, 0 } };
    for (const auto& c : cases)
    {
        LoadFullScreenOrthoMatrix(-1, 100, c.noOffset);
        Matrix4x4f expected;
        // With the offset the range is 0.0625 to 1.0625 in x and -0.125 to 0.875 in y; the signs
        // differ because only the vertical shift is flipped.
        expected.SetOrtho(c.dx, c.dx + 1, c.dy, c.dy + 1, -1, 100);
        const float* projection = device.GetProjectionMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(expected.GetPtr()[i], projection[i]) << "element " << i << ", no offset " << c.noOffset;
    }
    // The local device dies with this scope, so the fixture's own is put back for TearDown to work
    // with.
    SetGfxDevice(m_Device.get());
}

TEST(CameraUtilTest, ProjectionPlanesFaceIntoTheViewVolume)
{
    Matrix4x4f ortho;
    // A box of x -2..2, y -1..1 and z -0.5..-10, so the expected plane positions can be read
    // straight off the arguments.
    ortho.SetOrtho(-2, 2, -1, 1, 0.5F, 10);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(ortho, planes);
    // Camera space looks down -z: (0, 0, -5) is inside, the corners just inside.
    for (int i = 0; i < kPlaneFrustumCount; i++)
    {
        // Unit normals make GetDistanceToPoint a true distance, and a positive sign means the
        // inner side.
        EXPECT_NEAR(1.0F, Magnitude(planes[i].normal), 1e-5F) << i;
        EXPECT_GT(planes[i].GetDistanceToPoint(Vector3f(0, 0, -5)), 0.0F) << i;
    }
    // A point on a face has distance 0 to that face's plane, which pins the plane's position as
    // well as its direction.
    EXPECT_NEAR(0.0F, planes[kPlaneFrustumLeft].GetDistanceToPoint(Vector3f(-2, 0, -5)), 1e-5F);
    EXPECT_NEAR(0.0F, planes[kPlaneFrustumTop].GetDistanceToPoint(Vector3f(0, 1, -5)), 1e-5F);
    EXPECT_NEAR(0.0F, planes[kPlaneFrustumNear].GetDistanceToPoint(Vector3f(0, 0, -0.5F)), 1e-5F);
    EXPECT_NEAR(0.0F, planes[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0, 0, -10)), 1e-4F);
}

TEST_F(CameraSettingsTest, ClearFlagsOfOldFilesAreMappedWhenLoaded)
{
    // Values 1 to 4 pass through unchanged; the other stored values are mapped to one of these
    // four, for example 256 to 3 and 0 to 4.
    struct Case { unsigned stored, loaded; };
    const Case cases[] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 256, 3 }, { 0x4100, 2 }, { 0x4000, 2 }, { 0, 4 }, { 7, 1 } };
    Camera& camera = NewCamera("cam");
    for (const Case& c : cases)
    {
        // The raw value is set on one camera, written out and read into a second, because the
        // mapping belongs to loading and not to the setter.
        camera.SetClearFlags(c.stored);
        std::vector<uint8_t> bytes = WriteObject(camera);
        Camera& loaded = NewCamera("loaded");
        // The owner is noted before reading and set again afterwards, so the camera awakes
        // attached to its own game object and the cleanup below destroys that one.
        GameObject& owner = loaded.GetGameObject();
        ReadObject(loaded, bytes);
        loaded.SetGameObjectInternal(&owner);
        loaded.AwakeFromLoad(0);
        EXPECT_EQ(c.loaded, loaded.GetClearFlags()) << c.stored;
        DestroyObjectWithComponents(&loaded.GetGameObject());
    }
}

TEST_F(CameraSettingsTest, ConsistencyCheckClampsClipPlanesAndRenderingPath)
{
    // A perspective near is raised to at least 0.01, while an orthographic one may be negative.
    // Far is kept at least 0.01 beyond near: 0.005 becomes 0.01 + 0.01 = 0.02, and -10 with near
    // -4 becomes -3.99. The path is clamped to -1..2, so 7 gives 2 and -5 gives -1.
    struct Case { bool ortho; float nearClip, farClip; int path; float expectedNear, expectedFar; int expectedPath; };
    const Case cases[] = {
        { false, 0.001F, 0.005F, 7, 0.01F, 0.02F, 2 },
        { false, 0.3F, 1000.0F, -5, 0.3F, 1000.0F, -1 },
        { true, -4.0F, -10.0F, 1, -4.0F, -3.99F, 1 },
        { true, -4.0F, 5.0F, 0, -4.0F, 5.0F, 0 },
    };
    for (const Case& c : cases)
    {
        Camera& camera = NewCamera("cam");
        camera.SetOrthographic(c.ortho);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetRenderingPath(c.path);
        camera.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedNear, camera.GetNear());
        EXPECT_FLOAT_EQ(c.expectedFar, camera.GetFar());
        EXPECT_EQ(c.expectedPath, camera.GetStoredRenderingPath());
        DestroyObjectWithComponents(&camera.GetGameObject());
    }
}

TEST_F(CameraSettingsTest, PixelRectangleIsTheViewportClampedToTheScreen)
{
    // The viewport is cut to 0..1 and then scaled by 480x320. The third row spans x -0.25..0.25,
    // of which 0..0.25 remains, giving 120 pixels. A start beyond the right edge keeps its x, 1.2
    // * 480 = 576, with width 0. A positive width can still be too small to render, as 0.00048
    // pixels shows.
    struct Case { Rectf viewport; Rectf pixels; bool valid; };
    const Case cases[] = {
        { Rectf(0, 0, 1, 1), Rectf(0, 0, 480, 320), true },
        { Rectf(0.5F, 0, 1, 1), Rectf(240, 0, 240, 320), true },
        { Rectf(-0.25F, 0.5F, 0.5F, 1), Rectf(0, 160, 120, 160), true },
        { Rectf(1.2F, 0, 0.5F, 1), Rectf(576, 0, 0, 320), false },
        { Rectf(0, 0, 0.000001F, 1), Rectf(0, 0, 0.00048F, 320), false },
        { Rectf(-1, 0, 1, 1), Rectf(0, 0, 0, 320), false },
    };
    Camera& camera = NewCamera("cam");
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        Rectf pixels = camera.GetScreenViewportRect();
        EXPECT_NEAR(c.pixels.x, pixels.x, 1e-3F) << c.viewport.x;
        EXPECT_NEAR(c.pixels.y, pixels.y, 1e-3F) << c.viewport.x;
        EXPECT_NEAR(c.pixels.width, pixels.width, 1e-3F) << c.viewport.x;
        EXPECT_NEAR(c.pixels.height, pixels.height, 1e-3F) << c.viewport.x;
        EXPECT_EQ(c.valid, camera.IsValidToRender()) << c.viewport.x;
    }
}

TEST_F(CameraSettingsTest, ClipAndProjectionSettingsDecideValidity)
{
    // Perspective needs a near above 0 and a field of view that is not almost 0; orthographic
    // accepts a negative near, ignores the field of view and needs a size instead. In both modes
    // far must lie beyond near, and equal values fail.
    struct Case { bool ortho; float nearClip, farClip, fov, size; bool valid; };
    const Case cases[] = {
        { false, 0.3F, 1000, 60, 5, true },
        { false, 0.0F, 1000, 60, 5, false },
        { false, 5.0F, 5.0F, 60, 5, false },
        { false, 0.3F, 1000, 0.0000001F, 5, false },
        { true, -1.0F, 10, 0, 5, true },
        { true, -1.0F, 10, 60, 0.0000001F, false },
        { true, 2.0F, 1.0F, 60, 5, false },
    };
    Camera& camera = NewCamera("cam");
    for (const Case& c : cases)
    {
        // Each row sets all five values, so nothing carries over from the row before.
        camera.SetOrthographic(c.ortho);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetFov(c.fov);
        camera.SetOrthographicSize(c.size);
        EXPECT_EQ(c.valid, camera.IsValidToRender()) << c.ortho << " " << c.nearClip << " " << c.fov << " " << c.size;
    }
}

TEST_F(CameraSettingsTest, AspectFollowsTheViewportButNotTheFieldOfView)
{
    Camera& camera = NewCamera("cam");
    EXPECT_FLOAT_EQ(1.5F, camera.GetAspect());
    camera.SetFov(30);
    m_RenderManager->SetWindowRect(Rectf(0, 0, 480, 320));
    EXPECT_FLOAT_EQ(1.5F, camera.GetAspect());
    // Half the width gives 240 / 320 = 0.75.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5F, 1));
    EXPECT_FLOAT_EQ(0.75F, camera.GetAspect());
    // The projection is rebuilt from the new aspect: x is scaled by cot(fov/2) / aspect.
    float cotangent = 1.0F / std::tan(15.0F * 3.14159265F / 180.0F);
    // The half angle is 15 degrees, so the cotangent is about 3.732 and the expected element about
    // 4.976.
    EXPECT_NEAR(cotangent / 0.75F, camera.GetProjectionMatrix()[0], 1e-4F);
    // A new window size reaches the on-screen cameras.
    m_RenderManager->SetWindowRect(Rectf(0, 0, 200, 100));
    // The viewport still covers half the width, so the aspect is 100 / 100 and not 200 / 100.
    EXPECT_FLOAT_EQ(1.0F, camera.GetAspect());
}

TEST_F(CameraSettingsTest, ClipDistancesAreReadFromAHandSetPerspectiveButNotFromAnObliqueOne)
{
    Camera& camera = NewCamera("cam");
    Matrix4x4f perspective;
    perspective.SetPerspective(50, 1.25F, 2.0F, 300.0F);
    camera.SetProjectionMatrixFromRecord(perspective.GetPtr());
    EXPECT_NEAR(2.0F, camera.GetProjectionNear(), 1e-3F);
    // Far is much harder to recover than near: it hangs on how far (300 + 2) / (300 - 2) = 1.0134
    // lies from 1, so float rounding is magnified and the tolerance is wider.
    EXPECT_NEAR(300.0F, camera.GetProjectionFar(), 0.5F);

    Matrix4x4f oblique = perspective;
    // An off-axis term skews the frustum. The distances are then no longer read from the matrix,
    // and the camera's own near and far settings are returned.
    oblique.Get(0, 2) = 0.2F;
    camera.SetProjectionMatrixFromRecord(oblique.GetPtr());
    EXPECT_FLOAT_EQ(camera.GetNear(), camera.GetProjectionNear());
    EXPECT_FLOAT_EQ(camera.GetFar(), camera.GetProjectionFar());

    camera.ResetProjectionMatrix();
    // After the reset the projection comes from the settings again, so the default near of 0.3
    // shows and not the 2 of the matrix set by hand.
    EXPECT_FLOAT_EQ(0.3F, camera.GetProjectionNear());
}

TEST_F(CameraSettingsTest, ScreenViewportAndWorldPointsConvertBothWays)
{
    Camera& camera = NewCamera("cam", Vector3f(1, 2, -10));
    for (bool ortho : { false, true })
    {
        camera.SetOrthographic(ortho);
        camera.SetOrthographicSize(5);
        const Vector3f points[] = { Vector3f(1, 2, 0), Vector3f(3.5F, -1, 5), Vector3f(-4, 6, 20) };
        for (const Vector3f& world : points)
        {
            Vector3f screen = camera.WorldToScreenPoint(world);
            // Screen z is the distance along the view axis, not a depth buffer value. With the
            // camera at z = -10, a point at z = 5 gives 15, in both projections.
            EXPECT_NEAR(world.z + 10.0F, screen.z, 1e-3F);
            // The allowed error grows with depth, from 0.02 at z = 0 to 0.06 at z = 20, since an
            // error in screen position spreads with distance in perspective.
            ExpectVectorNear(world, camera.ScreenToWorldPoint(screen), 2e-3F * (world.z + 10.0F), ortho ? "ortho" : "perspective");
            Vector3f viewport = camera.WorldToViewportPoint(world);
            ExpectVectorNear(camera.ScreenToViewportPoint(screen), viewport, 1e-5F);
            ExpectVectorNear(world, camera.ViewportToWorldPoint(viewport), 2e-3F * (world.z + 10.0F));
        }
        // The camera's own position projects to the centre of the screen.
        Vector3f centre = camera.WorldToScreenPoint(Vector3f(1, 2, 5));
        EXPECT_NEAR(240.0F, centre.x, 1e-3F);
        EXPECT_NEAR(160.0F, centre.y, 1e-3F);
    }
    camera.SetOrthographic(false);
    bool ok = true;
    // This point lies in the camera's own plane, at depth 0, where the perspective divide has no
    // result. The call returns a zero vector and reports the failure through ok.
    ExpectVectorNear(Vector3f(0, 0, 0), camera.WorldToScreenPoint(Vector3f(4, 2, -10), &ok), 0);
    EXPECT_FALSE(ok);
}

TEST_F(CameraSettingsTest, ScreenPointRaysStartOnTheNearPlane)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    CameraRay centre = camera.ScreenPointToRay(240, 160);
    // The origin is on the near plane, at -10 + 0.3 = -9.7, and not at the camera's position.
    ExpectVectorNear(Vector3f(0, 0, -9.7F), centre.origin, 1e-4F);
    ExpectVectorNear(Vector3f(0, 0, 1), centre.direction, 1e-5F);

    CameraRay corner = camera.ScreenPointToRay(480, 320);
    EXPECT_NEAR(1.0F, Magnitude(corner.direction), 1e-5F);
    // The default field of view of 60 degrees is vertical, so the top edge has slope tan(30) =
    // 0.577 and the right edge 1.5 times that, 0.866.
    float tanHalf = std::tan(30.0F * 3.14159265F / 180.0F);
    EXPECT_NEAR(tanHalf, corner.direction.y / corner.direction.z, 1e-4F);
    EXPECT_NEAR(tanHalf * 1.5F, corner.direction.x / corner.direction.z, 1e-4F);

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(4);
    CameraRay parallel = camera.ScreenPointToRay(480, 0);
    // The orthographic size is half the height, so 4 gives a half width of 4 * 1.5 = 6. Screen y
    // runs upwards, so pixel (480, 0) is the bottom right corner at (6, -4).
    ExpectVectorNear(Vector3f(6, -4, -9.7F), parallel.origin, 1e-4F);
    ExpectVectorNear(Vector3f(0, 0, 1), parallel.direction, 1e-5F);
}

TEST_F(CameraSettingsTest, UnprojectingAtTheNearDistanceLandsOnTheNearPlane)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, 0));
    for (bool ortho : { false, true })
    {
        camera.SetOrthographic(ortho);
        // An off-centre pixel is used on purpose: depth is measured along the view axis, so world
        // z equals the near distance anywhere on the screen. Measured along the ray, it would come
        // out smaller in perspective.
        Vector3f world = camera.ScreenToWorldPoint(Vector3f(100, 50, camera.GetNear()));
        EXPECT_NEAR(camera.GetNear(), world.z, 1e-4F) << ortho;
    }
}

TEST_F(CameraSettingsTest, AViewportOfNotANumberHasNoPixelsAndIsNotRendered)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting a NaN to an integer has no defined result in C++, so the height is pinned to 0
    // when y or height is NaN. A NaN in x or width leaves the height at 320, yet the camera must
    // still refuse to render.
    struct Case { Rectf viewport; int pixelHeight; };
    const Case cases[] = {
        { Rectf(0, 0, 1, nan), 0 }, { Rectf(0, nan, 1, 1), 0 }, { Rectf(0, 0, nan, 1), 320 }, { Rectf(nan, 0, 1, 1), 320 },
    };
    Camera& camera = NewCamera("cam");
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        SceneCullingParameters parameters;
        camera.CalculateCullingParameters(parameters, false);
        EXPECT_EQ(c.pixelHeight, parameters.pixelHeight) << c.viewport.x << " " << c.viewport.height;
        EXPECT_FALSE(camera.IsValidToRender()) << c.viewport.x << " " << c.viewport.width;
    }
}

TEST_F(CameraSettingsTest, CullingParametersCarryFrustumAndLayerDistances)
{
    Camera& camera = NewCamera("cam", Vector3f(0, 0, -10));
    // Far 100 from z = -10 puts the far plane at z = 90, and layer 3's distance of 20 ends at z =
    // 10.
    camera.SetFar(100);
    camera.SetLayerCullDistance(3, 20);
    SceneCullingParameters parameters;
    camera.CalculateCullingParameters(parameters, true);
    EXPECT_EQ(6, parameters.planeCount);
    EXPECT_EQ(320, parameters.pixelHeight);
    EXPECT_EQ(kLayerCullingPlanar, parameters.layerCullingType);
    // Near and far planes along the view direction (+z in the world).
    EXPECT_NEAR(0.0F, parameters.planes[kPlaneFrustumNear].GetDistanceToPoint(Vector3f(0, 0, -9.7F)), 1e-4F);
    EXPECT_NEAR(0.0F, parameters.planes[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0, 0, 90)), 1e-4F);
    // Layer 3 ends 20 in front of the camera, the others at the far clip.
    Plane layer3 = parameters.planes[kPlaneFrustumFar];
    // In planar mode a layer's entry is a plane distance that stands in for the far plane's own,
    // with the same normal. A layer without a distance of its own, such as 0, carries the far
    // plane's value.
    layer3.distance = parameters.layerCullDistances[3];
    EXPECT_NEAR(0.0F, layer3.GetDistanceToPoint(Vector3f(0, 0, 10)), 1e-4F);
    EXPECT_FLOAT_EQ(parameters.planes[kPlaneFrustumFar].distance, parameters.layerCullDistances[0]);

    camera.SetLayerCullSpherical(true);
    camera.CalculateCullingParameters(parameters, true);
    EXPECT_EQ(kLayerCullingSpherical, parameters.layerCullingType);
    // In spherical mode the entries are the distances as set, measured from the camera, and 0
    // marks a layer that has none.
    EXPECT_FLOAT_EQ(20.0F, parameters.layerCullDistances[3]);
    EXPECT_FLOAT_EQ(0.0F, parameters.layerCullDistances[0]);
}
