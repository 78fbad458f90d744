#pragma once
// The nested clip rectangles of the immediate-mode GUI with the GUI matrix:
// converts between screen coordinates and those of the innermost clip, and
// during a repaint points the device's projection, scissor and clip-texture
// matrix at it.

#include <vector>

#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Rect.h"
#include "Runtime/Numerics/Vector2.h"

struct InputEvent;

struct GUIClipEntry
{
    Rectf m_Rect;
    Vector2f m_ScrollOffset;
    Vector2f m_TotalScrollOffset;
    Vector2f m_RenderOffset;
};

struct GUIClipState
{
    std::vector<GUIClipEntry> m_Clips;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition = Vector2f(0, 0);
    Vector2f m_AbsoluteLastMousePosition = Vector2f(0, 0);
    Rectf m_VisibleRect;
    bool m_Enabled = false;
};

namespace GUIClip
{
void CreateState();
void DestroyState();
GUIClipState* GetState();

void Begin(InputEvent& event, int type);
void End(int type);
void EndThroughException();
void Push(InputEvent& event, int type, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
    bool resetOffset);
void Pop(InputEvent& event, int type);
void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix);
Matrix4x4f GetMatrix();
Vector2f Clip(const Vector2f& point);
Vector2f Unclip(const Vector2f& point);
Rectf Unclip(const Rectf& rect);
Rectf GetVisibleRect();
bool GetEnabled();
Vector2f GetAbsoluteMousePosition();
void Apply(InputEvent& event, int type);
}

// The current GUI clip rectangle (read, narrowed and restored by the style drawing) and the clip-texture matrix.
void SetGUIClipRect(const Rectf& rect);
Rectf GetGUIClipRect();
// The matrix that maps the rectangle onto the opaque texels of the 16 x 16 clip texture.
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect);
