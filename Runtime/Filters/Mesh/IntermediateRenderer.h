#pragma once
// One-frame draws of a mesh with a fixed matrix and one material, made by
// scripts without a game object. Each lives in a camera's list (drawn by that
// camera only) or in the scene's per-frame list (drawn by every camera) until
// that list is emptied.
#include <cstddef>

#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

class Camera;
class Mesh;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer, bool castShadows,
                         bool receiveShadows, int subMeshIndex);
    ~IntermediateRenderer() override;

    // Every intermediate renderer lives in one fixed-size pool. A pool that cannot give an
    // element reports it and answers null: the new-expression then constructs nothing and
    // gives null.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    virtual uint32_t GetLayerMask() const { return 1u << m_Layer; }

    // Copies the block, so later changes of the caller's block leave this draw alone.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    void DetachMesh() { m_Mesh = nullptr; }

    // Appends to the camera's list, or to the scene's per-frame list without a camera.
    static void AddToList(IntermediateRenderer* renderer, Camera* camera);

private:
    ListNode<BaseRenderer> m_MeshNode;
    PPtr<Material> m_Material;
    Mesh* m_Mesh;
    MaterialPropertyBlock m_Properties;
    int m_Layer;
    int m_SubMeshIndex;
};
