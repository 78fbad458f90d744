/*
 * Turns particles into vertices: four per particle for the quad modes, or a transformed copy of a
 * mesh. WriteQuadsForMode picks the quad writer from the render mode of the job's record; each
 * writer places the corners in view space, limits the size through HalfSize and hands them to
 * WriteQuad with the sheet corners from SheetFor. A job covers the particles from first to first +
 * count. Its output must already point at the first vertex of that range, because particle data is
 * indexed from first but writing starts at output itself.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"

#include <cfloat>
#include <cmath>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/ColorUtility.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Numerics/Quaternion.h"

namespace
{
// Quad positions are in view space, where the camera looks down negative z, so this normal points
// back at the viewer.
const Vector3f kQuadNormal(0.0F, 0.0F, 1.0F);

// Half the drawn size at a view depth: the render size, limited to a share of the view width.
float HalfSize(const ParticleRenderRecord& record, float size, float depth)
{
    if (!record.hasCamera)
        return size * 0.5F;
    // The limit is a width at the near plane. In perspective it grows with distance, and depth is
    // negated because it is negative in front of the camera. A limit of 0.3 with a near clip of
    // 0.3 allows a size of 10 at depth -10, so a size of 20 yields a half size of 5. Without a
    // positive near clip there is no limit.
    float limit = record.nearWidth * record.maxParticleSize;
    if (!record.orthographic)
        limit = record.nearClip > 0.0F ? -(limit / record.nearClip) * depth : FLT_MAX;
    return std::fmin(limit, size) * 0.5F;
}

// The corners of the current and the following sheet frame, with the weight for blending from one
// to the other.
struct SheetCorners
{
    Vector2f uv[4];
    Vector2f next[4];
    float blend;
};

// The order is top left, top right, bottom right, bottom left; the corner positions passed to
// WriteQuad are paired with it by index.
void CornersOf(const SheetRect& r, Vector2f out[4])
{
    out[0] = Vector2f(r.left, r.bottom + r.height);
    out[1] = Vector2f(r.left + r.width, r.bottom + r.height);
    out[2] = Vector2f(r.left + r.width, r.bottom);
    out[3] = Vector2f(r.left, r.bottom);
}

SheetCorners SheetFor(const ParticleQuadJob& job, size_t i)
{
    const ParticleRenderRecord& record = *job.record;
    const float tiles = float(record.tilesX) * float(record.tilesY);
    // The frame value is a fraction of the whole sheet: 0.3 on a 4 by 2 sheet gives 2.4, so tile 2
    // blends with tile 3 at 0.4. Without frame data tile 0 is used.
    const float f = job.data->frame ? tiles * job.data->frame[i] : 0.0F;
    // Keeps the cast to uint32_t in range; a NaN fails both comparisons and becomes 0 too.
    const float clamped = f >= 0.0F && f < 4.0e9F ? f : 0.0F;
    const uint32_t index = (uint32_t)clamped;
    SheetCorners corners;
    corners.blend = clamped - std::floor(clamped);
    const float invX = 1.0F / float(record.tilesX);
    const float invY = 1.0F / float(record.tilesY);
    CornersOf(GetSheetFrameRect(index, record.tilesX, invX, invY), corners.uv);
    CornersOf(GetSheetFrameRect(index + 1, record.tilesX, invX, invY), corners.next);
    return corners;
}

void WriteQuad(ParticleVertex* out, const Vector3f corners[4], ColorRGBA32 color, const SheetCorners& sheet)
{
    for (int k = 0; k < 4; ++k)
    {
        out[k].position = corners[k];
        out[k].normal = kQuadNormal;
        out[k].color = color;
        out[k].uv = sheet.uv[k];
        // A quad needs no real tangent, so the slot carries the next frame's coordinates in x and
        // y and the blend weight in z.
        out[k].tangent = Vector4f(sheet.next[k].x, sheet.next[k].y, sheet.blend, 0.0F);
    }
}

// Spans the quads on two fixed world axes, turned by the particle's rotation before the move to
// view space, so their plane does not follow the camera. r and u should have unit length, since
// the half size scales them directly.
void WritePlanarQuads(const ParticleQuadJob& job, const Vector3f& r, const Vector3f& u)
{
    const ParticleRenderRecord& record = *job.record;
    const ParticleArrays& p = *job.particles;
    ParticleVertex* out = job.output;
    for (size_t i = job.first; i < job.first + job.count; ++i, out += 4)
    {
        const Vector3f world = record.emitter.MultiplyPoint3(p.position[i]);
        const float h = HalfSize(record, job.data->size[i], record.view.MultiplyPoint3(world).z);
        const float c = std::cos(p.rotation[i]), s = std::sin(p.rotation[i]);
        const Vector3f a = (r * c + u * s) * h;
        const Vector3f b = (u * c - r * s) * h;
        const Vector3f d = (r * s - u * c) * h;
        const Vector3f corners[4] = {record.view.MultiplyPoint3(world + a), record.view.MultiplyPoint3(world + b),
                                     record.view.MultiplyPoint3(world - a), record.view.MultiplyPoint3(world + d)};
        WriteQuad(out, corners, job.data->color[i], SheetFor(job, i));
    }
}

} // namespace

// Frames run left to right from the top row, while v grows upwards, hence the subtraction from 1.
// Frame 5 on a 4 by 2 sheet is row 1, column 1, so left is 0.25 and bottom is 0.
SheetRect GetSheetFrameRect(uint32_t frame, int tilesX, float invTilesX, float invTilesY)
{
    const uint32_t columns = tilesX > 0 ? uint32_t(tilesX) : 1U;
    const uint32_t row = frame / columns;
    const uint32_t column = frame - row * columns;
    return SheetRect{float(column) * invTilesX, 1.0F - float(row + 1) * invTilesY, invTilesX, invTilesY};
}

void WriteBillboardQuads(const ParticleQuadJob& job)
{
    const ParticleRenderRecord& record = *job.record;
    const ParticleArrays& p = *job.particles;
    ParticleVertex* out = job.output;
    for (size_t i = job.first; i < job.first + job.count; ++i, out += 4)
    {
        const Vector3f center = record.view.MultiplyPoint3(record.emitter.MultiplyPoint3(p.position[i]));
        const float h = HalfSize(record, job.data->size[i], center.z);
        const float c = std::cos(p.rotation[i]), s = std::sin(p.rotation[i]);
        // Rotating after the move to view space keeps the quad facing the camera. Positive angles
        // turn clockwise: at 90 degrees the corner (-h, h) lands on (h, h).
        auto corner = [&](float x, float y) { return center + Vector3f(x * c + y * s, -x * s + y * c, 0.0F); };
        const Vector3f corners[4] = {corner(-h, h), corner(h, h), corner(h, -h), corner(-h, -h)};
        WriteQuad(out, corners, job.data->color[i], SheetFor(job, i));
    }
}

void WriteStretchedQuads(const ParticleQuadJob& job)
{
    const ParticleRenderRecord& record = *job.record;
    const ParticleArrays& p = *job.particles;
    ParticleVertex* out = job.output;
    for (size_t i = job.first; i < job.first + job.count; ++i, out += 4)
    {
        // A share of the camera's velocity is taken off, so the streak follows motion relative to
        // the camera.
        const Vector3f v = record.emitter.MultiplyVector3(p.velocity[i] + p.animatedVelocity[i]) -
                           record.cameraVelocity * record.cameraVelocityScale;
        const float speed2 = SqrMagnitude(v);
        const float size = job.data->size[i];
        // The tail lies v * b behind the head, which makes the length speed * velocityScale +
        // lengthScale * size. Speed 4, scales 0.5 and 2 and size 1 give b = 1 and length 4. At
        // speed zero the division is avoided, and head and tail coincide, leaving a quad without
        // area.
        const float b = speed2 > 0.0F ? record.velocityScale + record.lengthScale * size / std::sqrt(speed2) : 0.0F;
        const Vector3f head = record.emitter.MultiplyPoint3(p.position[i]);
        const Vector3f h = record.view.MultiplyPoint3(head);
        const Vector3f t = record.view.MultiplyPoint3(head - v * b);
        const float half = HalfSize(record, size, t.z);
        const Vector2f side2 = CrossProductScaled2D(h, h - t, half);
        const Vector3f side(side2.x, side2.y, 0.0F);
        // The sheet's left edge falls on the head and its right edge on the tail. The particle's
        // rotation plays no part.
        const Vector3f corners[4] = {h + side, t + side, t - side, h - side};
        WriteQuad(out, corners, job.data->color[i], SheetFor(job, i));
    }
}

void WriteHorizontalQuads(const ParticleQuadJob& job)
{
    WritePlanarQuads(job, Vector3f(-1.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 1.0F));
}

void WriteVerticalQuads(const ParticleQuadJob& job)
{
    const float* v = job.record->view.m_Data;
    // The zero y keeps this axis horizontal, and with the world's up axis the quad stays upright
    // however the camera tilts.
    const Vector3f r = NormalizeSafe(Vector3f(v[10], 0.0F, -v[8]));
    WritePlanarQuads(job, r, Vector3f(0.0F, 1.0F, 0.0F));
}

// Has the void* signature of a job function. Modes outside 0 to 3 leave the output untouched.
void* WriteQuadsForMode(void* userData)
{
    const ParticleQuadJob& job = *static_cast<const ParticleQuadJob*>(userData);
    switch (job.record->renderMode)
    {
    case 0: WriteBillboardQuads(job); break;
    case 1: WriteStretchedQuads(job); break;
    case 2: WriteHorizontalQuads(job); break;
    case 3: WriteVerticalQuads(job); break;
    default: break;
    }
    return nullptr;
}

// Writes one particle's copy of the mesh; output needs room for vertexCount vertices. m transforms
// positions and n transforms normals and tangents, which are not renormalised afterwards.
void WriteMeshVertices(const ParticleMeshChannels& channels, ColorRGBA32 color, const Matrix4x4f& m,
                       const Matrix4x4f& n, ParticleVertex* output)
{
    const VertexData& data = channels.mesh->GetVertexData();
    StrideIterator<Vector3f> positions = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    StrideIterator<Vector3f> normals;
    StrideIterator<Vector4f> tangents;
    StrideIterator<ColorRGBA32> colors;
    StrideIterator<Vector2f> uvs;
    // Iterators are made only for channels flagged as present, so the flags must match the mesh's
    // data; the loop tests the same flags before reading.
    if (channels.hasNormals)
        normals = data.MakeChannelIteratorVector3f(kShaderChannelNormal);
    if (channels.hasTangents)
        tangents = data.MakeChannelIteratorVector4f();
    if (channels.hasColors)
        colors = data.MakeChannelIteratorColor();
    if (channels.hasUV)
        uvs = data.MakeChannelIteratorVector2f(kShaderChannelTexCoord0);
    for (uint32_t v = 0; v < channels.vertexCount; ++v)
    {
        ParticleVertex& out = output[v];
        out.position = m.MultiplyPoint3(positions[v]);
        out.color = channels.hasColors ? MultiplyColorBytes(color, colors[v]) : color;
        out.uv = channels.hasUV ? uvs[v] : Vector2f(0.0F, 0.0F);
        out.normal = channels.hasNormals ? n.MultiplyVector3(normals[v]) : Vector3f::zero;
        if (channels.hasNormals && channels.hasTangents)
        {
            const Vector4f& t = tangents[v];
            const Vector3f turned = n.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            // w is copied unchanged because it holds the tangent's handedness, not a direction.
            out.tangent = Vector4f(turned.x, turned.y, turned.z, t.w);
        }
        else
        {
            out.tangent = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
        }
    }
}
