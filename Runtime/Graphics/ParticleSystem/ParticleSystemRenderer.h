#pragma once
// Draws the particles of the ParticleSystem on its game object (and of that system's
// renderer-less sub-emitters) into chunks of the device's dynamic vertex buffer, as camera-facing,
// stretched, horizontal or vertical quads, or as one copy of a mesh per particle.

#include <cstdint>

#include "Runtime/Filters/Renderer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class ParticleSystem;
struct ParticleArrays;
struct ParticleRenderRecord;

enum ParticleRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4
};

class ParticleSystemRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleSystemRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(ParticleSystemRenderer)
public:
    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;
    // The renderer class's start-up covers this class.
    static void InitializeClass() = delete;

    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void UpdateLocalAABB() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    float GetSortingBias() const override { return m_SortingFudge; }

    void SetWorldAABB(const AABB& box);
    const AABB& GetStoredWorldAABB() const { return m_WorldBox; }
    AABB GetLocalAABB() const;
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const dynamic_array<uint16_t>& GetMeshIndices() const { return m_MeshIndices; }

    // Fills the render data of the particles and writes them through the device (ParticleSystemRenderer.cpp).
    void GenerateGeometry(ParticleSystem& system, const ParticleRenderRecord& record, const ParticleArrays& particles);

    int m_RenderMode = kParticleRenderBillboard;
    int m_SortMode = 0;
    float m_MaxParticleSize = 0.5F;
    float m_CameraVelocityScale = 0.0F;
    float m_VelocityScale = 0.0F;
    float m_LengthScale = 2.0F;
    float m_SortingFudge = 0.0F;
    PPtr<Mesh> m_Mesh;

private:
    void DrawTree(ParticleSystem& system, const ParticleRenderRecord& record, int depth);
    void GenerateQuads(const ParticleRenderRecord& record, const ParticleArrays& particles, const struct ParticleRenderData& data);
    void GenerateMeshes(const ParticleRenderRecord& record, const ParticleArrays& particles, const struct ParticleRenderData& data);

    const ChannelAssigns* m_DrawChannels = nullptr;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<uint16_t> m_MeshIndices;
    AABB m_WorldBox{Vector3f::zero, Vector3f::zero};
};

// Mesh copies that fit one chunk of 16-bit indices (at most 32000 indices); 0 when not even two do.
int ParticlesPerMeshChunk(uint32_t vertexCount, uint32_t indexCount);

// The box turned by a rotation and moved by a translation (and back).
AABB TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
