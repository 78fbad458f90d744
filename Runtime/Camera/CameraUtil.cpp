/*
 * Converts between the camera's floating-point rectangles and matrices and what the device, the
 * culling and the picking code work with. Rectangles are rounded to pixels, then flipped for the
 * back buffer, then set as the viewport; orthographic projections get their half-texel shift
 * before they reach the device. The remaining functions are plain matrix geometry that touches no
 * device state. Matrices are indexed by column, so elements 12 to 14 hold the translation.
 */
#include "Runtime/Camera/CameraUtil.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
int RoundToPixel(float value)
{
    float sum = value + 0.5F;
    // In single precision a whole negative sum minus the constant rounds to the next whole number down.
    return sum >= 0.0F ? static_cast<int>(sum) : static_cast<int>(static_cast<double>(sum) - 0.99999994);
}

// The offset is divided by the same length as the normal, which keeps the plane where it was and
// makes its distances true lengths. The xyz part must not be zero.
Plane NormalizedPlane(const Vector4f& v)
{
    Vector3f normal(v.x, v.y, v.z);
    float length = Magnitude(normal);
    return Plane(normal / length, v.w / length);
}

Vector4f Add(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
Vector4f Sub(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
}

PixelRect RectToPixelRect(const Rectf& rect)
{
    return PixelRect(RoundToPixel(rect.x), RoundToPixel(rect.y), static_cast<int>(rect.width + 0.5F),
                     static_cast<int>(rect.height + 0.5F));
}

void FlipRectForBackBuffer(GfxDevice& device, PixelRect& rect)
{
    if (device.GetSkipTargetFlip() && !device.GetInvertProjectionMatrix())
        return;
    if (device.GetActiveRenderTexture() != nullptr)
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    int height = screen ? screen->GetHeight() : 0;
    // With a height of 600, y 100 and height 200 give edges 500 and 300, hence y 300 and height
    // 200. The clamp to 0 cuts off what lies beyond the screen: y 500 and height 200 end as y 0
    // and height 100.
    int a = height - rect.y;
    int b = height - rect.y - rect.height;
    rect.y = std::max(std::min(a, b), 0);
    rect.height = std::max(a, b) - rect.y;
}

void SetViewportFromRect(const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    PixelRect pixels = RectToPixelRect(rect);
    FlipRectForBackBuffer(device, pixels);
    device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
}

void MakeOrthoMatrixForRect(const Rectf& rect, Matrix4x4f& out)
{
    out.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0F, 100.0F);
}

void LoadOrthoProjection(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip)
{
    Matrix4x4f projection;
    MakeOrthoMatrixForRect(rect, projection);
    ApplyHalfTexelOffset(flip, projection);
    device.SetProjectionMatrix(projection.GetPtr());
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

// Maps the unit square to the whole viewport and overwrites the device's projection and view; a
// caller that needs the old ones must save them first.
void LoadFullScreenOrthoMatrix(float zNear, float zFar, bool noOffset)
{
    GfxDevice& device = GetGfxDevice();
    float dx = 0.0F, dy = 0.0F;
    if (device.UsesHalfTexelOffset() && !noOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // Half a pixel as a fraction of the viewport: 0.0005 for a width of 1000. An empty
        // viewport gets no shift instead of a division by zero.
        dx = viewport[2] != 0 ? 0.5F / viewport[2] : 0.0F;
        dy = viewport[3] != 0 ? 0.5F / viewport[3] : 0.0F;
        if (device.GetActiveRenderTexture() == nullptr)
            dy = -dy;
    }
    Matrix4x4f projection;
    projection.SetOrtho(dx, dx + 1.0F, dy, dy + 1.0F, zNear, zFar);
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

void GetHalfTexelOffset(float& outX, float& outY)
{
    outX = outY = 0.0F;
    GfxDevice& device = GetGfxDevice();
    if (!device.UsesHalfTexelOffset())
        return;
    outX = 0.5F;
    outY = device.GetActiveRenderTexture() == nullptr ? -0.5F : 0.5F;
}

void ApplyHalfTexelOffset(bool flip, Matrix4x4f& projection)
{
    float x, y;
    GetHalfTexelOffset(x, y);
    if (flip)
        y = -y;
    // Moves the input coordinates by the offset, scaled into clip space: for a width of 800 the
    // scale is 0.0025, so half a pixel becomes 0.00125.
    projection[12] -= projection[0] * x;
    projection[13] -= projection[5] * y;
}

void DeviceMatrices::Save()
{
    GfxDevice& device = GetGfxDevice();
    view = Matrix4x4f(device.GetViewMatrix());
    world = Matrix4x4f(device.GetWorldMatrix());
    projection = Matrix4x4f(device.GetProjectionMatrix());
}

void DeviceMatrices::Restore() const
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());
}

Vector4f GetMatrixRow(const Matrix4x4f& m, int row)
{
    return Vector4f(m[row], m[4 + row], m[8 + row], m[12 + row]);
}

// A point is inside when -w <= x, y, z <= w in clip space. Each side of that test is a sum or
// difference of the last row and another, so the normals point inwards, in the space the matrix
// maps from.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[kPlaneFrustumCount])
{
    Vector4f r0 = GetMatrixRow(matrix, 0), r1 = GetMatrixRow(matrix, 1);
    Vector4f r2 = GetMatrixRow(matrix, 2), r3 = GetMatrixRow(matrix, 3);
    planes[kPlaneFrustumLeft] = NormalizedPlane(Add(r3, r0));
    planes[kPlaneFrustumRight] = NormalizedPlane(Sub(r3, r0));
    planes[kPlaneFrustumBottom] = NormalizedPlane(Add(r3, r1));
    planes[kPlaneFrustumTop] = NormalizedPlane(Sub(r3, r1));
    planes[kPlaneFrustumNear] = NormalizedPlane(Add(r3, r2));
    planes[kPlaneFrustumFar] = NormalizedPlane(Sub(r3, r2));
}

bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const PixelRect& viewport, Vector3f& out)
{
    Vector3f clip;
    if (!worldToClip.PerspectiveMultiplyPoint3(point, clip))
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    out.x = viewport.x + (clip.x + 1.0F) * viewport.width * 0.5F;
    out.y = viewport.y + (clip.y + 1.0F) * viewport.height * 0.5F;
    // Depth is measured along the camera's axis, not taken from clip space; the sign turns because
    // the camera looks down its negative z axis.
    out.z = -Dot(cameraToWorld.GetAxisZ(), point - cameraToWorld.GetPosition());
    return true;
}

bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const PixelRect& viewport, Vector3f& out)
{
    // Finds some point on the pixel's ray, at an arbitrary clip depth of 0.95, which is then slid
    // to the requested distance. The viewport must have a non-zero width and height.
    Vector3f normalized((screen.x - viewport.x) * 2.0F / viewport.width - 1.0F,
                        (screen.y - viewport.y) * 2.0F / viewport.height - 1.0F, 0.95F);
    Vector3f onPlane;
    if (!clipToWorld.PerspectiveMultiplyPoint3(normalized, onPlane))
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    Vector3f origin = cameraToWorld.GetPosition();
    Vector3f axisZ = cameraToWorld.GetAxisZ();
    float distance = -Dot(axisZ, onPlane - origin);
    if (std::fabs(distance) < 0.000001F)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    // A last row of 0, 0, 0, 1 means no perspective divide, so the rays are parallel. Perspective
    // rays meet at the camera, so the offset is scaled: distance 50 and z 10 give a factor of 0.2.
    // Parallel rays move back along the axis instead, here by 40.
    bool affine = clipToWorld[3] == 0.0F && clipToWorld[7] == 0.0F && clipToWorld[11] == 0.0F && clipToWorld[15] == 1.0F;
    if (!affine)
        out = origin + (onPlane - origin) * (screen.z / distance);
    else
        out = onPlane + axisZ * (distance - screen.z);
    return true;
}

// Looks at the upper 3x3 part alone, so translation does not count. The comparison is exact: even
// a tiny rotation remainder makes it true.
bool HasOffDiagonalTerms(const Matrix4x4f& m)
{
    return m.Get(0, 1) != 0.0F || m.Get(0, 2) != 0.0F || m.Get(1, 0) != 0.0F || m.Get(1, 2) != 0.0F
        || m.Get(2, 0) != 0.0F || m.Get(2, 1) != 0.0F;
}

Plane MakePlaneFromNormalAndPoint(const Vector3f& normal, const Vector3f& point)
{
    return Plane(normal, -Dot(normal, point));
}
