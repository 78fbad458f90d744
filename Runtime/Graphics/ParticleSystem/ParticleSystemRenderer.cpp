/*
 * Turns the simulated particles of a system, and of its sub-emitters without a renderer, into draw
 * calls. Render fills one record with matrices, camera values and settings, sorts by depth when
 * asked, and either gathers the tree of systems into one array or walks it. Both paths reach
 * GenerateGeometry, which computes colours, sizes and frames for the quad or mesh writer that
 * fills and draws the chunks. Mesh mode depends on UpdateCachedMesh having run, and m_DrawChannels
 * is set just for the length of Render.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemJobs.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const size_t kMaxParticlesPerQuadChunk = 5333;
const size_t kMinParticlesForJobs = 1536;
const size_t kParticlesPerQuadJob = 1024;
// The visited lists stop cycles; this bounds the recursion for long chains, so levels 0 to 15 are
// walked.
const int kMaxSubEmitterDepth = 16;
// Chunk memory is written through ParticleVertex, which holds just these five channels, so mask
// and struct have to change together.
const uint32_t kParticleChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                   (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                   (1u << kShaderChannelTangent);

// Absolute values let the matrix turn half extents: each result is the reach of the rotated box
// along that axis. For 45 degrees about z, extents (1, 1, 1) become about (1.41, 1.41, 1).
Matrix3x3f AbsoluteRotation(const Quaternionf& rotation)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    for (float& value : m.m_Data)
        value = std::fabs(value);
    return m;
}

// The renderer-less sub-emitters of a system, each once.
int RendererlessSubEmitters(ParticleSystem& system, ParticleSystem* out[kSubEmitterKindCount])
{
    system.GetSubEmitters(out);
    RemoveDuplicateSubEmitters(out);
    int found = 0;
    for (int k = 0; k < kSubEmitterKindCount; ++k)
    {
        // A sub-emitter with its own renderer is drawn by that renderer, so its slot is cleared to
        // keep it from being drawn twice.
        if (out[k] && out[k]->QueryComponent<ParticleSystemRenderer>())
            out[k] = nullptr;
        found += out[k] != nullptr;
    }
    return found;
}

// Particles of the tree of renderer-less sub-emitters below system (cycles are walked once).
size_t CountTree(ParticleSystem& system, std::vector<ParticleSystem*>& visited, int depth)
{
    if (depth >= kMaxSubEmitterDepth || std::find(visited.begin(), visited.end(), &system) != visited.end())
        return 0;
    visited.push_back(&system);
    size_t total = system.GetParticleCount();
    ParticleSystem* subs[kSubEmitterKindCount];
    RendererlessSubEmitters(system, subs);
    for (ParticleSystem* sub : subs)
        if (sub)
            total += CountTree(*sub, visited, depth + 1);
    return total;
}

// Has to visit the same systems in the same order as CountTree, because the view has room for just
// the total counted there.
void GatherTree(ParticleSystem& system, ParticleArrays& view, size_t& cursor, std::vector<ParticleSystem*>& visited,
                int depth)
{
    if (depth >= kMaxSubEmitterDepth || std::find(visited.begin(), visited.end(), &system) != visited.end())
        return;
    visited.push_back(&system);
    system.GetParticles().CopyInto(view, cursor);
    cursor += system.GetParticleCount();
    ParticleSystem* subs[kSubEmitterKindCount];
    RendererlessSubEmitters(system, subs);
    for (ParticleSystem* sub : subs)
        if (sub)
            GatherTree(*sub, view, cursor, visited, depth + 1);
}

void FillCameraFields(ParticleRenderRecord& record)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (!camera)
        return;
    record.hasCamera = true;
    record.cameraVelocity = camera->GetVelocity();
    record.nearClip = camera->GetNear();
    record.orthographic = camera->GetOrthographic();
    // The view's width at the near plane, from the projection's x scale.
    const float xScale = camera->GetProjectionMatrix().m_Data[0];
    // Clip space is 2 wide, so 2 / xScale is the view's width, at distance 1 for a perspective
    // view. With xScale 1 and a near plane of 0.3 the near width is 0.6.
    const float extent = xScale != 0.0F ? 2.0F / xScale : 0.0F;
    record.nearWidth = record.orthographic ? extent : extent * record.nearClip;
}
} // namespace

// Each limit is rounded down and lowered by one copy: 24 vertices and 36 indices give 2729 and
// 887, so 887. Above 32768 vertices or 16000 indices the result is 0, where the clamp also catches
// a -1.
int ParticlesPerMeshChunk(uint32_t vertexCount, uint32_t indexCount)
{
    if (vertexCount == 0 || indexCount == 0)
        return 0;
    const long byVertices = 65536L / long(vertexCount) - 1;
    const long byIndices = 32000L / long(indexCount) - 1;
    return int(std::max(0L, std::min(byVertices, byIndices)));
}

// The result encloses the turned box, so going there and back can enlarge it: at 45 degrees about
// z, extents of 1 grow to about 1.41 and then to 2 in x and y.
AABB TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    const Matrix3x3f absolute = AbsoluteRotation(rotation);
    return AABB(RotateVectorByQuat(rotation, box.m_Center) + position, absolute.MultiplyVector3(box.m_Extent));
}

AABB InverseTransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    const Quaternionf inverse = Inverse(rotation);
    const Matrix3x3f absolute = AbsoluteRotation(inverse);
    return AABB(RotateVectorByQuat(inverse, box.m_Center - position), absolute.MultiplyVector3(box.m_Extent));
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererParticleSystem), m_MeshIndices(kMemParticles)
{
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
}

// The cached mesh, its indices and the world box are left out: AwakeFromLoad rebuilds the first
// two, and ParticleSystem::FinishUpdate hands in the box.
template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_RenderMode);
    TRANSFER(m_MaxParticleSize);
    TRANSFER(m_CameraVelocityScale);
    TRANSFER(m_VelocityScale);
    TRANSFER(m_LengthScale);
    TRANSFER(m_SortingFudge);
    TRANSFER(m_SortMode);
    TRANSFER(m_Mesh);
}

void ParticleSystemRenderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    UpdateCachedMesh();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(m_MaxParticleSize > 0.0F))
        m_MaxParticleSize = 0.0F;
}

// Repeats the member defaults of the header, so a changed default has to be changed in both
// places.
void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = 0;
    m_MaxParticleSize = 0.5F;
    m_CameraVelocityScale = 0.0F;
    m_VelocityScale = 0.0F;
    m_LengthScale = 2.0F;
    m_SortingFudge = 0.0F;
    m_WorldBox = AABB(Vector3f::zero, Vector3f::zero);
}

void ParticleSystemRenderer::SetWorldAABB(const AABB& box)
{
    m_WorldBox = box;
    SetPendingUpdate(true);
}

AABB ParticleSystemRenderer::GetLocalAABB() const
{
    Vector3f position;
    Quaternionf rotation;
    GetTransformForRendering().GetPositionAndRotation(position, rotation);
    return InverseTransformAABBByRotation(m_WorldBox, position, rotation);
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = GetLocalAABB();
}

void ParticleSystemRenderer::UpdateRenderer()
{
    if (QueryComponent<ParticleSystem>())
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
    {
        SetPendingUpdate(false);
    }
    Renderer::UpdateRenderer();
}

// The mesh pointer and the index copy are snapshots, so this has to run again after m_Mesh or the
// mesh's triangles change. Without a mesh the old indices stay, but GenerateGeometry tests the
// mesh before they are used.
void ParticleSystemRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Dereference();
    m_CachedMesh = mesh;
    if (!mesh)
        return;
    m_MeshIndices.clear();
    if (mesh->GetSubMeshCount() != 1)
    {
        m_CachedMesh = nullptr;
        return;
    }
    std::vector<int32_t> triangles;
    mesh->GetTrianglesOfSubMesh(triangles, 0);
    const uint32_t vertexCount = mesh->GetVertexCount();
    // Indices outside the vertex range become 0, which keeps a copy inside its own vertices. The
    // 16-bit cast loses nothing that gets drawn, since ParticlesPerMeshChunk returns 0 above 32768
    // vertices.
    for (int32_t index : triangles)
        m_MeshIndices.push_back(uint16_t(index >= 0 && uint32_t(index) < vertexCount ? index : 0));
}

void ParticleSystemRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    ParticleSystem* system = QueryComponent<ParticleSystem>();
    if (!system)
        return;
    // Mesh mode turns particles about their own axes, which must exist across the tree before
    // GatherTree copies the particles.
    if (m_RenderMode == kParticleRenderMesh)
        system->EnsureRotationAxesInTree();
    if (system->GetParticleCount() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    m_DrawChannels = &channels;
    ParticleRenderRecord record;
    record.view = Matrix4x4f(device.GetViewMatrix());
    // Particles simulated in world space need no emitter matrix; the others are stored relative to
    // the emitter.
    record.emitter = system->SimulatesInWorldSpace() ? Matrix4x4f::identity : system->GetEmitterMatrix();

    dynamic_array<uint8_t> gatherBuffer(kMemGeometryTemp);
    ParticleArrays gathered;
    bool isGathered = false;
    // Depth sorting waits until here because it needs the view matrix; modes 2 and 3 order by
    // lifetime and are done in ParticleSystem::UpdateJob.
    if (m_SortMode == 1)
    {
        Matrix4x4f depth;
        MultiplyMatrices4x4(&record.view, &record.emitter, &depth);
        std::vector<ParticleSystem*> visited;
        // A total above the system's own count means that sub-emitters have particles too, and one
        // depth order needs them in one array.
        const size_t total = CountTree(*system, visited, 0);
        // Without memory for the gathered copy each system is sorted and drawn by itself.
        if (total > system->GetParticleCount() && total <= SIZE_MAX / ParticleArrays::kBytesPerParticle &&
            gatherBuffer.try_reserve(total * ParticleArrays::kBytesPerParticle))
        {
            gatherBuffer.resize_uninitialized(total * ParticleArrays::kBytesPerParticle);
            gathered.hasRotationAxis = m_RenderMode == kParticleRenderMesh;
            gathered.CreateViews(gatherBuffer.data(), total);
            size_t cursor = 0;
            visited.clear();
            GatherTree(*system, gathered, cursor, visited, 0);
            ParticleSystem::SortParticles(depth, gathered, 1);
            isGathered = true;
        }
        else
        {
            ParticleSystem::SortParticles(depth, system->GetParticles(), 1);
        }
    }

    const float* v = record.view.m_Data;
    // Matrices are stored by columns: this is the third one, the world's z axis as the view sees
    // it.
    record.viewZ = Vector3f(v[8], v[9], v[10]);
    record.mesh = m_CachedMesh;
    record.renderer = this;
    record.meshIndices = m_MeshIndices.data();
    record.meshIndexCount = (uint32_t)m_MeshIndices.size();
    record.renderMode = m_RenderMode;
    record.tilesX = std::max(system->GetTilesX(), 1);
    record.tilesY = std::max(system->GetTilesY(), 1);
    record.maxParticleSize = m_MaxParticleSize;
    record.cameraVelocityScale = m_CameraVelocityScale;
    record.lengthScale = m_LengthScale;
    record.velocityScale = m_VelocityScale;
    FillCameraFields(record);

    if (isGathered)
        GenerateGeometry(*system, record, gathered);
    else
        DrawTree(*system, record, 0);
    m_DrawChannels = nullptr;
}

// Each system gets its own GenerateGeometry call, parents before their sub-emitters, so its
// colours, sizes and frames come from its own modules.
void ParticleSystemRenderer::DrawTree(ParticleSystem& system, const ParticleRenderRecord& record, int depth)
{
    std::vector<ParticleSystem*> visited;
    // Depth-first, each system once, so that a cycle of sub-emitters is drawn once.
    struct Walk
    {
        ParticleSystemRenderer& renderer;
        const ParticleRenderRecord& record;
        std::vector<ParticleSystem*>& visited;
        void operator()(ParticleSystem& s, int level)
        {
            if (level >= kMaxSubEmitterDepth || std::find(visited.begin(), visited.end(), &s) != visited.end())
                return;
            visited.push_back(&s);
            renderer.GenerateGeometry(s, record, s.GetParticles());
            ParticleSystem* subs[kSubEmitterKindCount];
            RendererlessSubEmitters(s, subs);
            for (ParticleSystem* sub : subs)
                if (sub)
                    (*this)(*sub, level + 1);
        }
    };
    Walk{*this, record, visited}(system, depth);
}

// The particles may be a gathered tree rather than the system's own array. Outside Render no
// channels are set, and the method stops after computing the render data.
void ParticleSystemRenderer::GenerateGeometry(ParticleSystem& system, const ParticleRenderRecord& record,
                                              const ParticleArrays& particles)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0)
        return;
    // The per-draw copies live under the temporary geometry label.
    dynamic_array<ColorRGBA32> colors(kMemGeometryTemp);
    dynamic_array<float> sizes(kMemGeometryTemp);
    dynamic_array<float> frames(kMemGeometryTemp);
    const bool withFrames = system.GetUVModule().enabled;
    // Reserving first turns a lack of memory into a logged, skipped draw; the resizes that follow
    // stay within the reserved room.
    if (!colors.try_reserve(count) || !sizes.try_reserve(count) || (withFrames && !frames.try_reserve(count)))
    {
        ErrorString(Format("The particle renderer could not get the memory to draw %zu particles.", count));
        return;
    }
    colors.resize_uninitialized(count);
    sizes.resize_uninitialized(count);
    if (withFrames)
        frames.resize_uninitialized(count);
    ParticleRenderData data;
    data.color = colors.data();
    data.size = sizes.data();
    data.frame = frames.empty() ? nullptr : frames.data();
    system.ComputeRenderData(particles, data.color, data.size, data.frame);
    if (!m_DrawChannels)
        return;
    if (record.renderMode == kParticleRenderMesh)
    {
        if (record.mesh)
            GenerateMeshes(record, particles, data);
        return;
    }
    GenerateQuads(record, particles, data);
}

// Draws each chunk before asking for the next. 12000 particles make chunks of 5333, 5333 and 1334;
// six jobs write each of the first two, the last of them with 213 particles, and the calling
// thread writes the third.
void ParticleSystemRenderer::GenerateQuads(const ParticleRenderRecord& record, const ParticleArrays& particles,
                                           const ParticleRenderData& data)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const size_t count = particles.GetParticleCount();
    for (size_t start = 0; start < count; start += kMaxParticlesPerQuadChunk)
    {
        const size_t chunk = std::min(kMaxParticlesPerQuadChunk, count - start);
        void* vertices = nullptr;
        // When the buffer has no chunk to give, the rest of the particles is left out of this
        // draw.
        if (!vbo.GetChunk(kParticleChannels, uint32_t(chunk * 4), 0, kDrawQuads, &vertices, nullptr) || !vertices)
            return;
        ParticleVertex* out = static_cast<ParticleVertex*>(vertices);
        if (chunk >= kMinParticlesForJobs)
        {
            // The list is completed before the first Submit, because jobs get pointers to its
            // elements and a growing vector would move them.
            std::vector<ParticleQuadJob> jobs;
            for (size_t first = 0; first < chunk; first += kParticlesPerQuadJob)
            {
                const size_t n = std::min(kParticlesPerQuadJob, chunk - first);
                jobs.push_back(ParticleQuadJob{&record, &particles, &data, start + first, n, out + first * 4});
            }
            ParticleJobGroup group;
            for (ParticleQuadJob& job : jobs)
                group.Submit(&WriteQuadsForMode, &job);
            // The workers write straight into the chunk, so it must not be released before they
            // are done.
            group.Wait();
        }
        else
        {
            ParticleQuadJob job{&record, &particles, &data, start, chunk, out};
            WriteQuadsForMode(&job);
        }
        vbo.ReleaseChunk(uint32_t(chunk * 4), 0);
        // The quads are drawn with an identity view, so their writers have to deliver view-space
        // positions; the real view matrix is put back afterwards for the next draw.
        device.SetViewMatrix(Matrix4x4f::identity.m_Data);
        vbo.DrawChunk(*m_DrawChannels, uint32_t(chunk * 2));
        device.SetViewMatrix(record.view.m_Data);
    }
}

// Writes whole transformed copies of the mesh in world space, so unlike the quads they are drawn
// with the record's view matrix.
void ParticleSystemRenderer::GenerateMeshes(const ParticleRenderRecord& record, const ParticleArrays& particles,
                                            const ParticleRenderData& data)
{
    Mesh& mesh = *record.mesh;
    ParticleMeshChannels channels;
    channels.mesh = &mesh;
    channels.vertexCount = mesh.GetVertexCount();
    const VertexData& vertexData = mesh.GetVertexData();
    channels.hasNormals = vertexData.HasChannel(kShaderChannelNormal);
    channels.hasTangents = vertexData.HasChannel(kShaderChannelTangent);
    channels.hasColors = vertexData.HasChannel(kShaderChannelColor);
    channels.hasUV = vertexData.HasChannel(kShaderChannelTexCoord0);
    const uint32_t v = channels.vertexCount;
    const uint32_t indexCount = record.meshIndexCount;
    if (v == 0 || indexCount == 0 || !vertexData.HasChannel(kShaderChannelVertex))
        return;
    // A mesh too big for one copy per chunk draws nothing rather than looping without progress.
    const int perChunk = ParticlesPerMeshChunk(v, indexCount);
    if (perChunk <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const size_t count = particles.GetParticleCount();
    for (size_t start = 0; start < count; start += size_t(perChunk))
    {
        const size_t n = std::min(size_t(perChunk), count - start);
        void* vertices = nullptr;
        void* indices = nullptr;
        if (!vbo.GetChunk(kParticleChannels, uint32_t(v * n), uint32_t(indexCount * n), kDrawIndexedTriangles,
                          &vertices, &indices) || !vertices || !indices)
            return;
        ParticleVertex* out = static_cast<ParticleVertex*>(vertices);
        uint16_t* outIndices = static_cast<uint16_t*>(indices);
        for (size_t k = 0; k < n; ++k)
        {
            const size_t i = start + k;
            const Vector3f axis = particles.hasRotationAxis ? particles.rotationAxis[i] : Vector3f(0.0F, 1.0F, 0.0F);
            const float half = particles.rotation[i] * 0.5F;
            const float s = std::sin(half);
            // Axis and angle to quaternion, with the rotation in radians: pi about y gives (0, 1,
            // 0, 0). The axis has to be of unit length for this to be a pure rotation.
            const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
            const float size = data.size[i];
            Matrix4x4f trs, m, n1;
            trs.SetTRS(particles.position[i], q, Vector3f(size, size, size));
            MultiplyMatrices3x4(record.emitter, trs, m);
            // The second matrix leaves the particle size out, because WriteMeshVertices takes
            // normals and tangents through it and size must not stretch them.
            trs.SetTRS(particles.position[i], q, Vector3f::one);
            MultiplyMatrices3x4(record.emitter, trs, n1);
            WriteMeshVertices(channels, data.color[i], m, n1, out + k * v);
            // Moves the indices to this copy's vertices: with 24 vertices the third copy starts at
            // 48, so index 5 becomes 53. ParticlesPerMeshChunk keeps the sums within 16 bits.
            const uint16_t base = uint16_t(k * v);
            for (uint32_t j = 0; j < indexCount; ++j)
                outIndices[k * indexCount + j] = uint16_t(record.meshIndices[j] + base);
        }
        vbo.ReleaseChunk(uint32_t(v * n), uint32_t(indexCount * n));
        device.SetViewMatrix(record.view.m_Data);
        vbo.DrawChunk(*m_DrawChannels, uint32_t(indexCount * n / 3));
    }
}

IMPLEMENT_CLASS(ParticleSystemRenderer)
IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)
