#pragma once
// The per-camera render loop: turns the camera's visible list into draw
// entries by render queue and draws them.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LightManager.h"

class Camera;
class ForwardRenderLoop;
class VertexLitRenderLoop;
class Material;
class Shader;
class RenderTexture;

// One drawn material of a visible renderer.
struct RenderObjectData
{
    Material* material = nullptr;
    int16_t queue = 0;
    uint16_t subsetIndex = 0;
    uint16_t materialIndex = 0;
    uint16_t lightmapIndex = 255;
    int staticBatchIndex = 0;
    // Larger is nearer the camera.
    float distance = 0.0F;
    VisibleNode* visibleNode = nullptr;
    Shader* shader = nullptr;
};

class RenderLoop
{
public:
    explicit RenderLoop(Camera& camera);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    // The camera's view of this frame, its light-culling parameters, empty lists.
    void PrepareFrame();
    // One entry per material of every visible renderer, split at queue 2500.
    void BuildLists(VisibleNodes& visible);

    Camera& m_Camera;
    Matrix4x4f m_ViewMatrix = Matrix4x4f::identity;
    Vector3f m_CameraPosition;
    bool m_SortByViewDepth = false;
    int m_QueueStart = 0;
    int m_QueueEnd = 0;
    std::vector<RenderObjectData> m_Opaque;
    std::vector<RenderObjectData> m_Transparent;
    LightCullingParameters m_LightCulling;
    ForwardRenderLoop* m_Forward;
    VertexLitRenderLoop* m_VertexLit;
    ImageFilters m_ImageFilters;
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
void DoRenderLoop(RenderLoop& loop, int renderingPath, VisibleNodes& visible, bool disableDynamicBatching);
void CleanupAfterRenderLoop(RenderLoop& loop);
// Runs the camera's opaque filters (afterOpaque) or the rest of its chain into the target.
void AfterOpaqueImageFilters(RenderLoop& loop, RenderTexture* target, bool afterOpaque);
void RenderSceneShaderReplacement(VisibleNodes& visible, Shader* shader, const std::string& tag);
