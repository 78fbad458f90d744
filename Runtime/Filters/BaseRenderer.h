#pragma once
// What the culling code and the render loops see of anything drawable: the
// cached transform data and bounds, lightmap data, shadow flags, an optional
// property block and a small table of virtual operations. The Renderer
// component and the intermediate renderers that scripts make carry it.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector4.h"

class GameObject;
class Material;
class MaterialPropertyBlock;
class ChannelAssigns;

enum RendererType
{
    kRendererMesh = 1,
    kRendererParticleSystem = 4,
    kRendererIntermediate = 7
};

struct TransformInfo
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    AABB worldAABB;
    AABB localAABB;
    float invScale = 1.0F;
    uint32_t transformType = 1;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(uint8_t rendererType) : m_RendererType(rendererType) {}
    virtual ~BaseRenderer() {}

    // Draws one sub-mesh with the given vertex channels.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    // A distance the render loop subtracts from the sort distance.
    virtual float GetSortingBias() const { return 0.0F; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchIndex() const { return 0; }
    // The game object the renderer is a component of; none for renderers
    // that scripts draw for one frame.
    virtual GameObject* GetOwnerGameObject() const { return nullptr; }

    // The world bounds, refreshed first when the transform or bounds changed.
    const AABB& GetWorldAABB()
    {
        if (m_TransformDirty || m_BoundsDirty)
        {
            UpdateTransformInfo();
            m_TransformDirty = false;
            m_BoundsDirty = false;
        }
        return m_TransformInfo.worldAABB;
    }
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }

    uint8_t GetRendererType() const { return m_RendererType; }
    int GetLightmapIndexInt() const { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    bool IsLightmapped() const { return m_LightmapIndex < 254; }
    bool IsVisibleInSceneFlag() const { return m_IsVisibleInScene; }
    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }

    // The index of the renderer's entry in the scene, -1 while it has none;
    // only the scene changes it.
    int GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int handle) { m_SceneHandle = handle; }

    Vector4f m_LightmapTilingOffset{ 1.0F, 1.0F, 0.0F, 0.0F };
    uint8_t m_RendererType;
    uint8_t m_LightmapIndex = 255;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    int m_SceneHandle = -1;
};
