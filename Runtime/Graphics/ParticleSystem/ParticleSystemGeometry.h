#pragma once
// Turns particles into vertices: four per particle for the quad modes, one transformed mesh copy
// per particle for the mesh mode. Quad writers may run on worker threads; they only read the
// record, the particles and the render data and write their own slice of the chunk.

#include <cstdint>

#include "Runtime/Graphics/ParticleSystem/ParticleArrays.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Vector4.h"

class Mesh;
class ParticleSystemRenderer;

// What every geometry job of one draw reads.
struct ParticleRenderRecord
{
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f emitter = Matrix4x4f::identity;
    Vector3f viewZ = Vector3f::zero;
    Vector3f cameraVelocity = Vector3f::zero;
    Mesh* mesh = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    const uint16_t* meshIndices = nullptr;
    uint32_t meshIndexCount = 0;
    int renderMode = 0;
    int tilesX = 1;
    int tilesY = 1;
    float maxParticleSize = 0.5F;
    float cameraVelocityScale = 0.0F;
    float lengthScale = 2.0F;
    float velocityScale = 0.0F;
    // Without a camera nothing limits the drawn size.
    float nearWidth = 0.0F;
    float nearClip = 0.0F;
    bool orthographic = false;
    bool hasCamera = false;
};

// Per-frame colour, size and (with the texture-sheet module) sheet frame of each particle.
struct ParticleRenderData
{
    ColorRGBA32* color = nullptr;
    float* size = nullptr;
    float* frame = nullptr;
};

struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    Vector4f tangent;
};
static_assert(sizeof(ParticleVertex) == 52, "position, normal, colour, UV0 and tangent, packed");

struct ParticleQuadJob
{
    const ParticleRenderRecord* record;
    const ParticleArrays* particles;
    const ParticleRenderData* data;
    size_t first;
    size_t count;
    ParticleVertex* output;
};

struct SheetRect
{
    float left, bottom, width, height;
};
SheetRect GetSheetFrameRect(uint32_t frame, int tilesX, float invTilesX, float invTilesY);

void* WriteQuadsForMode(void* job);
void WriteBillboardQuads(const ParticleQuadJob& job);
void WriteStretchedQuads(const ParticleQuadJob& job);
void WriteHorizontalQuads(const ParticleQuadJob& job);
void WriteVerticalQuads(const ParticleQuadJob& job);

// Mesh channels of one draw, read once.
struct ParticleMeshChannels
{
    const Mesh* mesh = nullptr;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    bool hasColors = false;
    bool hasUV = false;
};
// One mesh copy: positions through m, normals and tangents through the rotation of n.
void WriteMeshVertices(const ParticleMeshChannels& channels, ColorRGBA32 color, const Matrix4x4f& m,
                       const Matrix4x4f& n, ParticleVertex* output);
