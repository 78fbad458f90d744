/*
 * Keeps a stack of clip rectangles and one matrix with its inverse in a single state record that
 * is created on first use. Begin resets the record from the event and pushes a root entry, Push
 * narrows the top entry, Pop returns to the parent and End takes the root off. Whenever the top
 * entry or the matrix changes in between, Apply rewrites the event's mouse position and delta from
 * the absolute values Begin saved, and for type 7 it also sets up the device. The rectangle that
 * drawing clips against is held apart from the stack and can be changed without touching it.
 */
#include "Runtime/GUI/GUIClip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GUIClipState* s_State = nullptr;
Rectf s_GUIClipRect;

// Because of this, calls made before CreateState or after DestroyState work on a fresh record with
// an empty stack and identity matrices. GetState does not go through here and can return null.
GUIClipState& State()
{
    if (s_State == nullptr)
        GUIClip::CreateState();
    return *s_State;
}

// The point is taken to lie at z = 0, and the perspective divide is included.
Vector2f Transform(const Matrix4x4f& m, const Vector2f& p)
{
    Vector3f out;
    m.PerspectiveMultiplyPoint3(Vector3f(p.x, p.y, 0), out);
    return Vector2f(out.x, out.y);
}

// The place where the entry's local (0, 0) lies. A rectangle at x 100 with scroll offset -20 has
// its origin at 80, outside its visible part. For the root, -10000 + 10000 gives 0.
Vector2f Origin(const GUIClipEntry& top)
{
    return Vector2f(top.m_Rect.x + top.m_ScrollOffset.x, top.m_Rect.y + top.m_ScrollOffset.y);
}

// Rounds half up, toward the smaller whole number for negative values.
int Nearest(float value)
{
    float sum = value + 0.5F;
    // The cast cuts toward zero, so a negative sum is first lowered by just under one. For -1.7
    // the sum is -1.2, then about -2.2, and the cast gives -2; without this step it would give -1.
    if (sum < 0)
        sum -= 0.99999994F;
    return (int)sum;
}

void SetGUIScissorRect(GfxDevice& device, const Rectf& rect)
{
    const int x = Nearest(rect.x), y = Nearest(rect.y);
    // Both edges are rounded and then subtracted, so rectangles that share an edge still meet
    // after rounding.
    const int width = Nearest(rect.x + rect.width) - x, height = Nearest(rect.y + rect.height) - y;
    device.SetViewport(x, y, width, height);
    device.SetScissorRect(x, y, width, height);
}

void LoadPixelMatrix(GfxDevice& device, const GUIClipEntry& top, const Vector2f& q, const Matrix4x4f& clipTransform)
{
    Matrix4x4f projection;
    // The bottom gets the larger y, so y grows downward as GUI coordinates do.
    projection.SetOrtho(q.x, q.x + std::floor(top.m_Rect.width + 0.5F), q.y + std::floor(top.m_Rect.height + 0.5F), q.y, -1, 100);
    // The clip transform goes into the projection and the view stays identity, which leaves the
    // view matrix free for GUIStyle::DrawText to place its text with.
    projection *= clipTransform;
    ApplyHalfTexelOffset(false, projection);
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

void ApplyDeviceState(GUIClipState& state, const GUIClipEntry& top)
{
    GfxDevice* device = GetGfxDevicePtr();
    ScreenManager* screen = GetScreenManagerPtr();
    // The screen size is a divisor below, so it must be positive. On this return the current GUI
    // clip rectangle keeps its old value too.
    if (device == nullptr || screen == nullptr || screen->GetWidth() <= 0 || screen->GetHeight() <= 0)
        return;
    const float ix = (float)Nearest(top.m_Rect.x - top.m_RenderOffset.x);
    const float iy = (float)Nearest(top.m_Rect.y - top.m_RenderOffset.y);
    // A negative size must become 0 before the casts to unsigned below.
    const float w = std::max(top.m_Rect.width, 0.0F), h = std::max(top.m_Rect.height, 0.0F);
    const float screenWidth = (float)screen->GetWidth(), screenHeight = (float)screen->GetHeight();
    // The projection spans just the clip's width but is stretched over the whole screen, and this
    // factor undoes the stretch. With a clip 400 wide on a screen 800 wide it is 0.5: local x 100
    // becomes 50 of 400 units, an eighth of the screen, which is pixel 100 again.
    const float sx = (float)(unsigned)(w + 0.5F) / screenWidth;
    const float sy = (float)(unsigned)(h + 0.5F) / screenHeight;
    const Vector2f o = Transform(state.m_Matrix, Vector2f(ix, iy));
    Matrix4x4f a;
    a.SetScale(Vector3f(sx, sy, 1));
    a.SetPosition(Vector3f(o.x * sx, o.y * sy, 0));
    // Viewport and scissor cover the full screen, so they do not cut to the clip; the visible
    // rectangle set next carries that.
    SetGUIScissorRect(*device, Rectf(0, 0, screenWidth, screenHeight));
    SetGUIClipRect(state.m_VisibleRect);
    Vector2f q = Transform(state.m_Matrix, Vector2f(-top.m_ScrollOffset.x, -top.m_ScrollOffset.y));
    q.x *= sx;
    q.y *= sy;
    Matrix4x4f clipTransform = a;
    clipTransform *= state.m_Matrix;
    LoadPixelMatrix(*device, top, q, clipTransform);
}
} // namespace

void GUIClip::CreateState()
{
    if (s_State == nullptr)
    {
        s_State = new GUIClipState();
        s_State->m_Matrix.SetIdentity();
        s_State->m_InverseMatrix.SetIdentity();
    }
}

void GUIClip::DestroyState()
{
    delete s_State;
    s_State = nullptr;
}

GUIClipState* GUIClip::GetState()
{
    return s_State;
}

Vector2f GUIClip::Clip(const Vector2f& point)
{
    GUIClipState& state = State();
    if (state.m_Clips.empty())
        return Vector2f(0, 0);
    // The entries are measured in the space before the GUI matrix, so the matrix is undone first
    // and the origin subtracted after.
    const Vector2f p = Transform(state.m_InverseMatrix, point);
    const Vector2f origin = Origin(state.m_Clips.back());
    return Vector2f(p.x - origin.x, p.y - origin.y);
}

Vector2f GUIClip::Unclip(const Vector2f& point)
{
    GUIClipState& state = State();
    if (state.m_Clips.empty())
        return Vector2f(0, 0);
    const Vector2f p = Transform(state.m_Matrix, point);
    const Vector2f origin = Origin(state.m_Clips.back());
    return Vector2f(p.x + origin.x, p.y + origin.y);
}

// Moves the corner by the origin and keeps the size; the GUI matrix takes no part.
Rectf GUIClip::Unclip(const Rectf& rect)
{
    GUIClipState& state = State();
    if (state.m_Clips.empty())
        return Rectf();
    const Vector2f origin = Origin(state.m_Clips.back());
    return Rectf(rect.x + origin.x, rect.y + origin.y, rect.width, rect.height);
}

void GUIClip::Begin(InputEvent& event, int type)
{
    GUIClipState& state = State();
    state.m_AbsoluteMousePosition = event.mousePosition;
    // Kept as a position rather than a delta, so that Apply can convert both ends of the movement.
    state.m_AbsoluteLastMousePosition = Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    state.m_Clips.clear();
    state.m_Matrix.SetIdentity();
    state.m_InverseMatrix.SetIdentity();
    GUIClipEntry top;
    // The root reaches from -10000 to 30000 on both axes, and the scroll offset cancels its corner
    // so that local (0, 0) is still screen (0, 0). The total scroll offset starts at 0, so the
    // sums in Push leave this 10000 out.
    top.m_Rect = Rectf(-10000, -10000, 40000, 40000);
    top.m_ScrollOffset = Vector2f(10000, 10000);
    top.m_TotalScrollOffset = Vector2f(0, 0);
    top.m_RenderOffset = Vector2f(0, 0);
    state.m_Clips.push_back(top);
    Apply(event, type);
}

void GUIClip::End(int type)
{
    GUIClipState& state = State();
    const size_t count = state.m_Clips.size();
    // One entry is the balanced case. Types 11 and 12 pop without a message even when more are
    // left, and the check further down lets them pass on an empty stack as well.
    if (count == 1 || (count > 1 && (type == 11 || type == 12)))
    {
        state.m_Clips.pop_back();
        return;
    }
    if (count > 1)
    {
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:" +
                    std::to_string(type) + ")");
        state.m_Clips.pop_back();
        return;
    }
    if (type == 11 || type == 12)
        return;
    ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:" +
                std::to_string(type) + ")");
}

void GUIClip::EndThroughException()
{
    // Drops the entries without a message about balance. Until the next Begin the conversions
    // return zeros and Push reports an error.
    State().m_Clips.clear();
}

void GUIClip::Push(InputEvent& event, int type, const Rectf& screenRect, Vector2f scrollOffset,
    const Vector2f& renderOffset, bool resetOffset)
{
    GUIClipState& state = State();
    if (state.m_Clips.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry top = state.m_Clips.back();
    float left = screenRect.x + top.m_Rect.x + top.m_ScrollOffset.x;
    float upper = screenRect.y + top.m_Rect.y + top.m_ScrollOffset.y;
    // Taken before the left and upper edges move, so that cutting those edges shrinks the size
    // instead of shifting the far edges.
    const float right = left + screenRect.width, bottom = upper + screenRect.height;
    if (left < top.m_Rect.x)
    {
        // What the parent cuts off goes into the scroll offset, so the content stays put. With a
        // parent at x 100 without scroll and a child at x -20, 50 wide, left is 80 and right 130.
        // The offset becomes -20, left 100 and the width 30, and the origin is still 80.
        scrollOffset.x += left - top.m_Rect.x;
        left = top.m_Rect.x;
    }
    if (upper < top.m_Rect.y)
    {
        scrollOffset.y += upper - top.m_Rect.y;
        upper = top.m_Rect.y;
    }
    GUIClipEntry entry;
    // The outer max keeps a child that lies wholly outside its parent at size 0 rather than below
    // it.
    entry.m_Rect = Rectf(left, upper, std::max(left, std::min(right, top.m_Rect.x + top.m_Rect.width)) - left,
        std::max(upper, std::min(bottom, top.m_Rect.y + top.m_Rect.height)) - upper);
    entry.m_ScrollOffset = scrollOffset;
    entry.m_TotalScrollOffset = Vector2f(top.m_TotalScrollOffset.x + scrollOffset.x, top.m_TotalScrollOffset.y + scrollOffset.y);
    // A reset makes the offset the child's own origin plus renderOffset. ApplyDeviceState
    // subtracts it again, so under an identity matrix local (0, 0) is drawn at minus renderOffset,
    // up to rounding. Otherwise the child draws relative to the same target as its parent.
    entry.m_RenderOffset = resetOffset
        ? Vector2f(left + scrollOffset.x + renderOffset.x, upper + scrollOffset.y + renderOffset.y)
        : top.m_RenderOffset;
    state.m_Clips.push_back(entry);
    Apply(event, type);
}

void GUIClip::Pop(InputEvent& event, int type)
{
    GUIClipState& state = State();
    // The root entry must stay until End takes it off.
    if (state.m_Clips.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    state.m_Clips.pop_back();
    Apply(event, type);
}

void GUIClip::SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix)
{
    GUIClipState& state = State();
    Matrix4x4f inverse;
    // Inverts into a local first, so a singular matrix leaves the old pair in place and the two
    // members always match.
    if (!InvertMatrix4x4_Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    state.m_Matrix = matrix;
    state.m_InverseMatrix = inverse;
    if (!state.m_Clips.empty())
        Apply(event, type);
}

Matrix4x4f GUIClip::GetMatrix()
{
    return State().m_Matrix;
}

Rectf GUIClip::GetVisibleRect()
{
    return State().m_VisibleRect;
}

bool GUIClip::GetEnabled()
{
    return State().m_Enabled;
}

Vector2f GUIClip::GetAbsoluteMousePosition()
{
    return State().m_AbsoluteMousePosition;
}

void GUIClip::Apply(InputEvent& event, int type)
{
    GUIClipState& state = State();
    if (state.m_Clips.empty())
        return;
    const GUIClipEntry& top = state.m_Clips.back();
    // Starts from the absolute position, not from the event's current one, so nested pushes and
    // pops do not add up their offsets.
    event.mousePosition = Clip(state.m_AbsoluteMousePosition);
    // Entry rectangles do not include their own scroll, so the test needs the point with just the
    // matrix undone, not the local position from Clip.
    const Vector2f unclipped = Transform(state.m_InverseMatrix, state.m_AbsoluteMousePosition);
    state.m_Enabled = top.m_Rect.Contains(unclipped.x, unclipped.y);
    // For type 6 the event keeps the delta it came with. Otherwise the delta is the difference of
    // two converted points, so it follows the matrix: a movement of 10 under a GUI scale of 2
    // becomes 5.
    if (type != 6)
    {
        const Vector2f last = Clip(state.m_AbsoluteLastMousePosition);
        event.delta = Vector2f(event.mousePosition.x - last.x, event.mousePosition.y - last.y);
    }
    // In local coordinates: an entry 30 wide with scroll offset -20 shows x from 20 to 50.
    state.m_VisibleRect = Rectf(-top.m_ScrollOffset.x, -top.m_ScrollOffset.y, top.m_Rect.width, top.m_Rect.height);
    if (type == 7)
        ApplyDeviceState(state, top);
}

Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& r)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // The texture is 16 texels wide with a one-texel transparent border, so the opaque part starts
    // at 1/16 = 0.0625 and is 14/16 = 0.875 wide. For x 100 and width 200 the scale is 0.004375,
    // and 100 maps to 0.0625 while 300 maps to 0.9375.
    const float scaleX = r.width > 0 ? 0.875F / r.width : infinity;
    const float scaleY = r.height > 0 ? 0.875F / r.height : infinity;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = scaleX;
    m.Get(1, 1) = scaleY;
    // Together with the 1 in the last column, this makes the resulting z equal 1 whatever z comes
    // in.
    m.Get(2, 2) = 0;
    m.Get(0, 3) = 0.0625F - r.x * scaleX;
    m.Get(1, 3) = 0.0625F - r.y * scaleY;
    m.Get(2, 3) = 1;
    return m;
}

void SetGUIClipRect(const Rectf& rect)
{
    // Stored even without a device, so code that saves and restores the rectangle through
    // GetGUIClipRect gets back what it set.
    s_GUIClipRect = rect;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->GetBuiltinParamValues().GetWritableMatrixParam(kShaderMatGUIClipTextureMatrix) = MakeGUIClipTextureMatrix(rect);
}

Rectf GetGUIClipRect()
{
    return s_GUIClipRect;
}
