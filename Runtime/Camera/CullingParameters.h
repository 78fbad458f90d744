#pragma once
// What one cull needs to know of its camera, and what it gives back for each
// visible renderer.

#include <cstdint>
#include <vector>

#include "Runtime/Filters/Renderer.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Plane.h"

enum LayerCullingType
{
    kLayerCullingNone = 0,
    kLayerCullingPlanar = 1,
    kLayerCullingSpherical = 2
};

struct SceneCullingParameters
{
    Vector3f position;
    float fieldOfView = 60.0F;
    float orthographicSize = 100.0F;
    int pixelHeight = 0;
    Plane planes[10];
    int planeCount = 0;
    uint32_t cullingMask = 0;
    float layerCullDistances[32] = {};
    int layerCullingType = kLayerCullingNone;
    bool orthographic = false;
    bool useOcclusion = false;
    // The active LOD levels of every LOD group, valid during one cull.
    const uint8_t* lodMasks = nullptr;
    // The occlusion kit's visibility buffer of this cull; no kit is built in.
    void* occlusionBuffer = nullptr;
    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    Vector3f viewPosition;
};

// A renderer found visible, with the transform data it is drawn with.
struct VisibleNode : public TransformInfo
{
    VisibleNode() = default;
    // Built in place in the visible list, so its transform data is copied once.
    VisibleNode(const TransformInfo& info, BaseRenderer* r, float fade) : TransformInfo(info), renderer(r), lodFade(fade) {}

    BaseRenderer* renderer = nullptr;
    float lodFade = 0.999F;
};

typedef std::vector<VisibleNode> VisibleNodes;
