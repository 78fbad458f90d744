#pragma once
// Helpers that cameras, light culling, GUI drawing, image filters and the
// skybox share: pixel rounding, device adaptation of rectangles and
// projections, saving the device's matrices, frustum planes, and projecting
// points with explicit matrices.

#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Plane.h"
#include "Runtime/Numerics/Rect.h"

class GfxDevice;

// Whole pixels, origin at the bottom left.
struct PixelRect
{
    int x = 0, y = 0, width = 0, height = 0;

    PixelRect() {}
    PixelRect(int inX, int inY, int inWidth, int inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}
    bool operator==(const PixelRect& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
};

PixelRect RectToPixelRect(const Rectf& rect);
// Mirrors the rectangle against the screen height for devices whose back
// buffer is upside down; the ES devices leave it unchanged.
void FlipRectForBackBuffer(GfxDevice& device, PixelRect& rect);
void SetViewportFromRect(const Rectf& rect);

void MakeOrthoMatrixForRect(const Rectf& rect, Matrix4x4f& out);
void LoadOrthoProjection(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip);
void LoadFullScreenOrthoMatrix(float zNear = -1.0F, float zFar = 100.0F, bool noOffset = false);
void GetHalfTexelOffset(float& outX, float& outY);
void ApplyHalfTexelOffset(bool flip, Matrix4x4f& projection);

// World, view and projection of the device.
struct DeviceMatrices
{
    Matrix4x4f world, view, projection;

    void Save();
    void Restore() const;
};

// Saves the device's matrices now and puts them back when it goes.
class DeviceMatricesState
{
public:
    DeviceMatricesState() { m_Saved.Save(); }
    ~DeviceMatricesState() { m_Saved.Restore(); }
    DeviceMatricesState(const DeviceMatricesState&) = delete;
    DeviceMatricesState& operator=(const DeviceMatricesState&) = delete;

private:
    DeviceMatrices m_Saved;
};

enum FrustumPlane
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight,
    kPlaneFrustumBottom,
    kPlaneFrustumTop,
    kPlaneFrustumNear,
    kPlaneFrustumFar,
    kPlaneFrustumCount
};

// Left, right, bottom, top, near, far, each with a unit normal.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[kPlaneFrustumCount]);

// World point to screen pixels of the rectangle; z is the distance in front of
// the camera. False (and zero) when the point is on the camera plane.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const PixelRect& viewport, Vector3f& out);
// Screen point with z as distance in front of the camera to a world point.
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const PixelRect& viewport, Vector3f& out);

// Row i of the matrix as a plane-like four-vector.
Vector4f GetMatrixRow(const Matrix4x4f& matrix, int row);
bool HasOffDiagonalTerms(const Matrix4x4f& matrix);
Plane MakePlaneFromNormalAndPoint(const Vector3f& normal, const Vector3f& point);
inline Vector3f NormalizeVector3(const Vector3f& v) { return v / Magnitude(v); }
