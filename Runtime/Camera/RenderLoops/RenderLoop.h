#pragma once
// The per-camera render loop: turns the camera's visible list into draw
// entries by render queue and draws them.

#include <string>

#include "Runtime/Camera/CullingParameters.h"

class Camera;
class Shader;

class RenderLoop
{
public:
    explicit RenderLoop(Camera& camera) : m_Camera(camera) {}

    // The camera's view of this frame.
    void PrepareFrame();

    Camera& m_Camera;
    Matrix4x4f m_ViewMatrix = Matrix4x4f::identity;
    Vector3f m_CameraPosition;
    bool m_SortByViewDepth = false;
    int m_QueueStart = 0;
    int m_QueueEnd = 0;
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
void DoRenderLoop(RenderLoop& loop, int renderingPath, VisibleNodes& visible, bool disableDynamicBatching);
void CleanupAfterRenderLoop(RenderLoop& loop);
void RenderSceneShaderReplacement(VisibleNodes& visible, Shader* shader, const std::string& tag);
