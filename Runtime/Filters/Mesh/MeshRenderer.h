#pragma once
// Draws the mesh of the game object's mesh filter, one sub-mesh per material.
// Under a non-uniform scale it draws a hidden copy whose vertices carry the
// scale, since the drawn matrix then holds rotation and translation only.
#include "Runtime/Filters/Renderer.h"

class Mesh;
struct BatchInstance;

class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(MeshRenderer)
public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override;
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(int awakeMode) override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetStaticBatchIndex() const override;

    // Draws a run of two or more instances of one pass: statically batched ones that
    // share a combined mesh in one draw, small dynamic ones moved to world space
    // into one chunk, the rest one by one.
    static void RenderBatch(const BatchInstance* instances, int count, const ChannelAssigns& channels);

    void SetSharedMesh(PPtr<Mesh> mesh);
    // The same for the caller's object of the ID (null for none), which is not looked up: a
    // script sets its mesh again on every rebuild.
    void SetSharedMesh(PPtr<Mesh> mesh, Mesh* live);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The mesh actually drawn: the cached mesh or its pre-scaled copy.
    Mesh* GetMeshUsedForRendering();
    Mesh* GetScaledMeshCopy() const;

    void TransformChanged(int changeMask);
    void MeshChanged();
    void MeshBoundsChanged();
    void MeshDeleted() { m_CachedMesh = nullptr; }

private:
    struct ScaledMeshCopy
    {
        Matrix4x4f scale;
        Mesh* mesh;
    };

    void UpdateCachedMesh() { UpdateCachedMesh(m_Mesh.Dereference()); }
    void UpdateCachedMesh(Mesh* mesh);
    void DestroyScaledCopy();

    ListNode<Object> m_MeshNode;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    ScaledMeshCopy* m_ScaledMeshCopy = nullptr;
    bool m_CheckScale = true;
    bool m_ScaledMeshDirty = false;
};
