// The operations that build and change a mesh at run time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Numerics/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// Reports the message with the mesh's instance ID, so it can be used only inside members that have
// GetInstanceID.
#define MeshError(message) ErrorStringInstanceID(message, GetInstanceID())

namespace
{
// Each channel clamped to 0..1, scaled and rounded; a NaN reads as 0. A mesh's colours are
// converted on every upload, so the four channels go through one vector register where
// there is one: the same single-precision operations lane by lane, so the same bytes.
ColorRGBA32 ColorBytes(const ColorRGBAf& c)
{
#if defined(__SSE2__)
    // Reads the four floats from r onwards, so r, g, b and a must stay adjacent and in that order
    // in ColorRGBAf.
    __m128 v = _mm_loadu_ps(&c.r);
    // The operand order matters: the maximum returns its second operand when a value is NaN, which
    // here is 0. With the operands swapped a NaN would pass through.
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0F));
    // The conversion truncates, so adding 0.5 first rounds to nearest: 0.5 becomes 127.5, then
    // 128, and 1.0 becomes 255.5, then 255.
    __m128i scaled = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0F)), _mm_set1_ps(0.5F)));
    // Both packs saturate, but the lanes already lie in 0..255, so they only narrow the values.
    // The low four bytes end up as r, g, b, a in memory order.
    scaled = _mm_packs_epi32(scaled, scaled);
    scaled = _mm_packus_epi16(scaled, scaled);
    const int32_t packed = _mm_cvtsi128_si32(scaled);
    ColorRGBA32 bytes;
    std::memcpy(&bytes, &packed, sizeof(bytes));
    return bytes;
#else
    auto byte = [](float value) {
        // Written as a comparison that is false for a NaN, so that a NaN takes the 0 branch as it
        // does in the vector path.
        float clamped = value > 0.0F ? value : 0.0F;
        clamped = clamped < 1.0F ? clamped : 1.0F;
        return uint8_t(int(clamped * 255.0F + 0.5F));
    };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
#endif
}

template<class T>
void CopyInto(StrideIterator<T> out, const T* data, uint32_t count)
{
    // The iterator steps by the channel's stride, since channels may be interleaved in one stream;
    // a single memcpy of the array would overwrite the others.
    for (uint32_t i = 0; i < count; ++i, ++out)
        *out = data[i];
}

// The first index used and the span up to the last one; none for no indices.
void SetVertexRange(SubMesh& s, uint32_t count, uint16_t lowest, uint16_t highest)
{
    // With a count of 0 the two limits are ignored, so callers may pass the untouched starting
    // values of a search. Indices between 5 and 9 give firstVertex 5 and vertexCount 5, counting
    // vertices in between that no index uses.
    s.firstVertex = count ? lowest : 0;
    s.vertexCount = count ? uint32_t(highest - lowest) + 1 : 0;
}

// A loop for each index width, so that no element tests the width.
template<class Index>
bool IndicesBelowOneByOne(const Index* indices, uint32_t count, uint32_t vertexCount)
{
    // The cast to unsigned also refuses negative indices: -1 becomes 4294967295, which is not
    // below any vertex count.
    for (uint32_t i = 0; i < count; ++i)
        if (uint32_t(indices[i]) >= vertexCount)
            return false;
    return true;
}

template<class Index>
bool IndicesBelow(const Index* indices, uint32_t count, uint32_t vertexCount)
{
    return IndicesBelowOneByOne(indices, count, vertexCount);
}

// Stored as 16-bit indices, low and high widened to the stored values.
template<class Index>
void StoreIndicesOneByOne(const Index* indices, uint32_t count, uint16_t* out, uint16_t& low, uint16_t& high)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t index = uint16_t(indices[i]);
        out[i] = index;
        low = std::min(low, index);
        high = std::max(high, index);
    }
}

// The range is that of the stored values.
template<class Index>
void StoreIndices(const Index* indices, uint32_t count, uint16_t* out, uint16_t& lowest, uint16_t& highest)
{
    // Starting from the opposite ends lets the first index replace both. An empty list returns
    // 0xFFFF and 0, which SetVertexRange ignores.
    uint16_t low = 0xFFFF, high = 0;
    StoreIndicesOneByOne(indices, count, out, low, high);
    lowest = low;
    highest = high;
}

#if defined(__SSE2__)
// Wide indices four and eight at a time (a mesh's triangles are set again whenever it is
// rebuilt): an unsigned comparison is a signed one of the values with the top bit flipped, and
// the stored value is each index's low half, the lowest and highest compared as unsigned halves.
template<>
bool IndicesBelow(const int32_t* indices, uint32_t count, uint32_t vertexCount)
{
    // With 4 vertices the limit becomes 0x80000004. Index 3 turns into 0x80000003 and passes,
    // index 4 does not, and -1 turns into 0x7FFFFFFF, the largest signed value, and fails.
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i limit = _mm_set1_epi32(int32_t(vertexCount ^ 0x80000000u));
    __m128i below = _mm_set1_epi32(-1);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), flip);
        // Failures are gathered in the mask instead of leaving the loop; one lane that fails
        // clears its bits for good, and the mask is tested once at the end.
        below = _mm_and_si128(below, _mm_cmplt_epi32(v, limit));
    }
    // The last count % 4 indices go through the scalar loop, so nothing past the end of the array
    // is read.
    return _mm_movemask_epi8(below) == 0xFFFF && IndicesBelowOneByOne(indices + i, count - i, vertexCount);
}

template<>
void StoreIndices(const int32_t* indices, uint32_t count, uint16_t* out, uint16_t& lowest, uint16_t& highest)
{
    // SSE2 has 16-bit minimum and maximum for signed values only. Flipping the top bit maps
    // 0..65535 onto -32768..32767 in the same order, so the starting values stand for 0xFFFF and
    // 0.
    const __m128i bias = _mm_set1_epi16(INT16_MIN);
    __m128i low = _mm_set1_epi16(INT16_MAX), high = _mm_set1_epi16(INT16_MIN);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        // The low half sign-extended, so that the saturating pack keeps it as it is.
        const __m128i a = _mm_srai_epi32(_mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), 16), 16);
        const __m128i b =
            _mm_srai_epi32(_mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 4)), 16), 16);
        // Index 40000 arrives here as -25536, which fits a signed half and keeps the bits of
        // 40000. Left as 40000 it would be saturated to 32767.
        const __m128i halves = _mm_packs_epi32(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), halves);
        const __m128i biased = _mm_xor_si128(halves, bias);
        low = _mm_min_epi16(low, biased);
        high = _mm_max_epi16(high, biased);
    }
    uint16_t l = 0xFFFF, h = 0;
    // A list shorter than eight (a movie's quad or two) filled no lane.
    if (i != 0)
    {
        int16_t lows[8], highs[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lows), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(highs), high);
        for (int k = 0; k < 8; ++k)
        {
            // Flips the top bit back, so the lane results are ordinary unsigned indices again
            // before they are compared.
            l = std::min(l, uint16_t(uint16_t(lows[k]) ^ 0x8000));
            h = std::max(h, uint16_t(uint16_t(highs[k]) ^ 0x8000));
        }
    }
    // Stores the up to seven indices left over and widens the same l and h. For 19 indices the
    // vector loop handles 16 and this call 3.
    StoreIndicesOneByOne(indices + i, count - i, out + i, l, h);
    lowest = l;
    highest = h;
}
#endif

// The smallest and largest coordinates of the points added, as min and max of Vector3f take
// them (lo < p ? lo : p, lo > p ? lo : p): where there are vector registers the three
// coordinates go through one, whose minimum and maximum choose their operands the same way,
// NaNs and signed zeros included.
struct MinMax
{
#if defined(__SSE2__)
    // Infinities as the start mean that the first point replaces both limits in each coordinate.
    __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    void Add(const Vector3f& p)
    {
        // x and y as one 64-bit load, z alone: nothing past the point is read. The copy is the
        // same load without reading floats through a double pointer of stricter alignment.
        double xyBits;
        std::memcpy(&xyBits, &p.x, sizeof(xyBits));
        const __m128 xy = _mm_castpd_ps(_mm_set_sd(xyBits));
        const __m128 v = _mm_movelh_ps(xy, _mm_load_ss(&p.z));
        // The accumulator must stay the first operand: on a NaN or on equal zeros the instruction
        // returns the second one, which is what the scalar form lo < p ? lo : p yields too.
        lo = _mm_min_ps(lo, v);
        hi = _mm_max_ps(hi, v);
        any = true;
    }
    static Vector3f Lanes(__m128 v)
    {
        float f[4];
        _mm_storeu_ps(f, v);
        return Vector3f(f[0], f[1], f[2]);
    }
    Vector3f Low() const { return Lanes(lo); }
    Vector3f High() const { return Lanes(hi); }
#else
    Vector3f lo{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::infinity()};
    Vector3f hi{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity()};
    void Add(const Vector3f& p)
    {
        lo = min(lo, p);
        hi = max(hi, p);
        any = true;
    }
    Vector3f Low() const { return lo; }
    Vector3f High() const { return hi; }
#endif
    bool any = false;
    AABB Box() const
    {
        AABB box{Vector3f(), Vector3f()};
        // Without a point the limits are still inverted infinities, so the box stays the zero one
        // at the origin.
        if (any)
            box.FromMinMax(Low(), High());
        return box;
    }
};

// The positions stored and added to the box in one pass, in vertex order as a walk of the
// stored channel adds them.
void CopyPositionsInto(StrideIterator<Vector3f> out, const Vector3f* data, uint32_t count, MinMax& box)
{
    for (uint32_t i = 0; i < count; ++i, ++out)
    {
        *out = data[i];
        box.Add(data[i]);
    }
}
}

// --- Vertices and channels ---

void Mesh::GetVertices(Vector3f* out) const
{
    // The caller provides room for GetVertexCount() elements. A mesh without positions leaves the
    // buffer untouched.
    StrideIterator<Vector3f> v = m_VertexData.MakeChannelIteratorVector3f(kShaderChannelVertex);
    if (!v.GetPointer())
        return;
    for (uint32_t i = 0; i < GetVertexCount(); ++i, ++v)
        out[i] = *v;
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    StrideIterator<ColorRGBA32> c = m_VertexData.MakeChannelIteratorColor();
    if (!c.GetPointer())
        return;
    for (uint32_t i = 0; i < GetVertexCount(); ++i, ++c)
        out[i] = *c;
}

void Mesh::GetColors(ColorRGBAf* out) const
{
    StrideIterator<ColorRGBA32> c = m_VertexData.MakeChannelIteratorColor();
    if (!c.GetPointer())
        return;
    // Dividing by 255 is undone by the rounding in ColorBytes, so a byte read here and set again
    // through SetColors keeps its value: 128 gives about 0.502 and returns as 128.
    for (uint32_t i = 0; i < GetVertexCount(); ++i, ++c)
        out[i] = ColorRGBAf(c->r / 255.0F, c->g / 255.0F, c->b / 255.0F, c->a / 255.0F);
}

uint32_t Mesh::ResizeVertices(uint32_t count, uint32_t channels, const StreamInfo* streams)
{
    // Worked out before the resize, after which the new channels would already count as available.
    uint32_t added = channels & ~GetAvailableChannels();
    // A stream layout that is passed in forces the resize even when count and channels match,
    // since the arrangement may differ.
    if (count != GetVertexCount() || channels != GetAvailableChannels() || streams)
    {
        // The skin holds one influence per vertex, so it is resized along with the vertices.
        m_VertexData.Resize(count, channels, streams);
        if (m_MayHaveSkinOrCollision && !m_Skin.empty())
            m_Skin.resize(count);
    }
    return added;
}

uint32_t Mesh::FormatVertices(uint32_t channels)
{
    uint32_t added = channels & ~GetAvailableChannels();
    if (!added)
        return 0;
    m_VertexData.Resize(GetVertexCount(), GetAvailableChannels() | added);
    NotifyUsers(kOnDidModifyMesh);
    return added;
}

void Mesh::InitChannelsToDefault(uint32_t first, uint32_t count, uint32_t channels)
{
    // Channels the mesh does not have are dropped here, so the data pointer fetched for each
    // remaining one refers to a real channel.
    channels &= GetAvailableChannels();
    if (first >= GetVertexCount())
        return;
    // The check above keeps the subtraction from wrapping. With 12 vertices, first 10 and count 5,
    // two elements are written.
    count = std::min(count, GetVertexCount() - first);
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(channels & (1u << channel)))
            continue;
        uint8_t* data = static_cast<uint8_t*>(m_VertexData.GetChannelDataPtr(channel));
        const uint32_t stride = m_VertexData.GetChannelStride(channel);
        const uint8_t* uv0 = static_cast<uint8_t*>(m_VertexData.GetChannelDataPtr(kShaderChannelTexCoord0));
        const uint32_t uv0Stride = m_VertexData.GetChannelStride(kShaderChannelTexCoord0);
        for (uint32_t i = first; i < first + count; ++i)
        {
            // The defaults are opaque white for colour, a copy of the first UV set for the second
            // when the first exists, and zero bytes for the rest.
            uint8_t* element = data + size_t(i) * stride;
            if (channel == kShaderChannelColor)
                std::memset(element, 255, 4);
            else if (channel == kShaderChannelTexCoord1 && uv0)
                std::memcpy(element, uv0 + size_t(i) * uv0Stride, 8);
            else
                std::memset(element, 0, GetVertexChannelSize(channel));
        }
    }
}

void Mesh::SetVertices(const Vector3f* data, uint32_t count)
{
    ReleaseSkinHandle();
    if (count > kMeshMaxVertices)
    {
        MeshError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    // Only a shrinking array can leave indices dangling. Going from 10 vertices to 6 is refused
    // while any stored index is 6 or more. These checks come before the vertex data is changed, so
    // a refused array leaves the old vertices in place.
    if (count < GetVertexCount() && !ValidateIndices(count))
    {
        MeshError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by "
                  "the triangles array.");
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    const bool countChanged = count != oldCount;
    if (countChanged || !m_VertexData.HasChannel(kShaderChannelVertex))
    {
        ResizeVertices(count, GetAvailableChannels() | kVertexChannelMaskVertex);
        uint32_t others = GetAvailableChannels() & ~kVertexChannelMaskVertex;
        // The caller supplies positions alone, so the vertices added at the end need values in the
        // other channels. Growing from 4 to 6 fills elements 4 and 5 and leaves the first four as
        // they are.
        if (oldCount != 0 && count > oldCount && others)
            InitChannelsToDefault(oldCount, count - oldCount, others);
    }
    // A new count takes the bounds of the new positions, gathered while they are copied in.
    MinMax box;
    // Fetched after ResizeVertices, which may have moved the vertex data.
    const StrideIterator<Vector3f> out = m_VertexData.MakeChannelIteratorVector3f(kShaderChannelVertex);
    if (count && countChanged)
        CopyPositionsInto(out, data, count, box);
    else if (count)
        CopyInto(out, data, count);
    SetChannelsDirty(kVertexChannelMaskVertex, false);
    // With the same count the stored bounds are kept, so a caller that moves vertices has to ask
    // for RecalculateBounds. StoreBounds must follow the copy, because it reads the stored
    // positions again for the sub-mesh boxes.
    if (countChanged)
    {
        StoreBounds(box.Box());
        NotifyBoundsChanged();
    }
}

template<class T>
bool Mesh::SetChannel(int channel, const char* name, const T* data, uint32_t count)
{
    // An identity conversion sends plain data through the same checks and the same store loop as
    // converted data.
    return SetChannel<T>(channel, name, data, count, [](const T& value) { return value; });
}

// Each element converted as it is stored, with no staging copy.
template<class T, class Source, class Convert>
bool Mesh::SetChannel(int channel, const char* name, const Source* data, uint32_t count, Convert convert)
{
    ReleaseSkinHandle();
    const uint32_t bit = 1u << channel;
    if (data && count != 0)
    {
        // The vertex count is set by SetVertices, so positions have to be assigned before any
        // other channel; an array of another length is refused and the channel keeps its contents.
        if (count != GetVertexCount())
        {
            MeshError(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                             "Mesh.vertices array.",
                             name));
            return false;
        }
        // Adding the channel can reallocate the vertex data, so the iterator below is built only
        // afterwards.
        FormatVertices(GetAvailableChannels() | bit);
        StrideIterator<T> out(m_VertexData.GetChannelDataPtr(channel), m_VertexData.GetChannelStride(channel));
        for (uint32_t i = 0; i < count; ++i, ++out)
            *out = convert(data[i]);
    }
    else
        FormatVertices(GetAvailableChannels() & ~bit);
    SetChannelsDirty(bit, false);
    return true;
}

void Mesh::SetNormals(const Vector3f* data, uint32_t count)
{
    SetChannel(kShaderChannelNormal, "normals", data, count);
}

void Mesh::SetTangents(const Vector4f* data, uint32_t count)
{
    SetChannel(kShaderChannelTangent, "tangents", data, count);
}

void Mesh::SetUv(int uvIndex, const Vector2f* data, uint32_t count)
{
    // Any index other than 0 selects the second UV set.
    if (uvIndex == 0)
        SetChannel(kShaderChannelTexCoord0, "uv", data, count);
    else
        SetChannel(kShaderChannelTexCoord1, "uv2", data, count);
}

void Mesh::SetColors32(const ColorRGBA32* data, uint32_t count)
{
    SetChannel(kShaderChannelColor, "colors", data, count);
}

void Mesh::SetColors(const ColorRGBAf* data, uint32_t count)
{
    SetChannel<ColorRGBA32>(kShaderChannelColor, "colors", data, count, ColorBytes);
}

// --- Indices and sub-meshes ---

bool Mesh::ValidateIndices(uint32_t vertexCount, const uint16_t* indices, uint32_t count) const
{
    // Null indices mean the whole index buffer, across all sub-meshes; the count passed in is then
    // replaced.
    if (!indices)
    {
        indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        count = uint32_t(m_IndexBuffer.size() / 2);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t index;
        std::memcpy(&index, indices + i, 2);
        if (index >= vertexCount)
            return false;
    }
    return true;
}

bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int flags)
{
    // A refused list changes no indices, so nobody is notified.
    if (!StoreSubMeshIndices(indices, count, subMesh, flags))
        return false;
    NotifyIndicesChanged(flags);
    return true;
}

bool Mesh::SetTrianglesOfSubMeshes(const TriangleListSource& lists)
{
    const int flags = kMeshIndicesRebuildCollision;
    bool stored = false, refused = false;
    const uint32_t count = lists.GetListCount();
    for (uint32_t k = 0; k < count; ++k)
    {
        // A refused list does not stop those after it. If the second of three is refused, the
        // first and third are stored, users are notified once and the result is false. The flags
        // lack kMeshIndices16Bit, so lists are read as 32-bit indices.
        const TriangleListSource::List list = lists.GetList(k);
        if (StoreSubMeshIndices(list.indices, list.count, k, flags))
            stored = true;
        else
            refused = true;
    }
    if (stored)
        NotifyIndicesChanged(flags);
    return !refused;
}

void Mesh::NotifyIndicesChanged(int flags)
{
    // Storing indices recomputes the sub-mesh's box, so users of the bounds are told as well as
    // those of the indices.
    NotifyBoundsChanged();
    if (flags & kMeshIndicesRebuildCollision)
        SetCollisionRebuildMark();
    SetChannelsDirty(0, true);
}

// Stores the indices of one sub-mesh without notifying, so that a caller can set several and
// notify once. The checks come before the index data is touched: on false the old indices remain.
// A count of 0, with or without a pointer, empties the sub-mesh.
bool Mesh::StoreSubMeshIndices(const void* indices, uint32_t count, uint32_t subMesh, int flags)
{
    ReleaseSkinHandle();
    const bool wide = !(flags & kMeshIndices16Bit);
    const bool strip = (flags & kMeshIndicesStrip) != 0;
    if (!indices && count != 0)
    {
        MeshError("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= m_SubMeshes.size())
    {
        MeshError("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (!strip && count % 3 != 0)
    {
        MeshError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    // The index width is chosen once for the whole list. Passing this test is what allows the
    // unchecked bounds walk at the end.
    if (wide ? !IndicesBelow(static_cast<const int32_t*>(indices), count, GetVertexCount())
             : !IndicesBelow(static_cast<const uint16_t*>(indices), count, GetVertexCount()))
    {
        MeshError("Failed setting triangles. Some indices are referencing out of bounds vertices.");
        return false;
    }

    // The sub-mesh's own start must be current before bytes are inserted or erased there; later
    // offsets can wait.
    PackSubMeshOffsetsThrough(subMesh);
    SubMesh& target = m_SubMeshes[subMesh];
    const size_t begin = target.firstByte;
    const size_t oldBytes = size_t(target.indexCount) * 2;
    const size_t newBytes = size_t(count) * 2;
    // The sub-meshes lie back to back in one buffer, so a change of size shifts those after it.
    // Going from 6 to 9 indices inserts 6 bytes at begin + 12. The source list must not lie in
    // this buffer, as it is read only after the shift.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + begin + oldBytes, newBytes - oldBytes, 0);
    else
        m_IndexBuffer.erase(m_IndexBuffer.begin() + begin + newBytes, m_IndexBuffer.begin() + begin + oldBytes);
    target.indexCount = count;
    target.isTriStrip = strip ? 1 : 0;
    // The starts of later sub-meshes are now out of date. Only the first such position is noted,
    // so filling many sub-meshes in order does not rewrite all later offsets each time.
    if (subMesh + 1 < m_SubMeshes.size())
        m_OffsetsStaleFrom = subMesh + 1;

    // Taken after the insertion, which may have reallocated the buffer.
    uint16_t* out = reinterpret_cast<uint16_t*>(m_IndexBuffer.data() + begin);
    uint16_t lowest, highest;
    if (wide)
        StoreIndices(static_cast<const int32_t*>(indices), count, out, lowest, highest);
    else
        StoreIndices(static_cast<const uint16_t*>(indices), count, out, lowest, highest);
    target.triangleCount = strip ? CountTrianglesInStrip(out, count) : count / 3;

    // The limits come from the store loop, so the indices need no second pass as in
    // CalcSubMeshVertexRange.
    SetVertexRange(target, count, lowest, highest);
    CalculateSubMeshBounds(subMesh, true);
    return true;
}

// Brings firstByte up to date for sub-meshes up to and including last. It is const because reading
// the indices of a const mesh may need it; the offsets are derived from the index counts, so the
// mesh's content does not change.
void Mesh::PackSubMeshOffsetsThrough(uint32_t last) const
{
    if (m_OffsetsStaleFrom == kOffsetsPacked || last < m_OffsetsStaleFrom)
        return;
    SubMeshes& subMeshes = const_cast<SubMeshes&>(m_SubMeshes);
    const size_t end = std::min(size_t(last) + 1, subMeshes.size());
    // The stale position is at least 1, so there is a previous sub-mesh to build on. After
    // sub-meshes of 6 and 9 indices, the third starts at byte 12 + 18 = 30.
    for (size_t s = m_OffsetsStaleFrom; s < end; ++s)
        subMeshes[s].firstByte = subMeshes[s - 1].firstByte + 2 * subMeshes[s - 1].indexCount;
    // Offsets beyond last stay stale and are noted from there on.
    m_OffsetsStaleFrom = end < subMeshes.size() ? uint32_t(end) : kOffsetsPacked;
}

void Mesh::SetSubMeshCount(uint32_t count)
{
    ReleaseSkinHandle();
    // Needed before the cut below, which uses the start of the first removed sub-mesh as the new
    // length of the buffer.
    PackSubMeshOffsets();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < m_SubMeshes.size())
    {
        m_IndexBuffer.resize(m_SubMeshes[count].firstByte);
        m_SubMeshes.resize(count);
    }
    else if (count > m_SubMeshes.size())
    {
        SubMesh empty;
        // New sub-meshes have no indices and start at the end of the buffer, which keeps the rule
        // that each begins where the one before it ends.
        empty.firstByte = uint32_t(m_IndexBuffer.size());
        m_SubMeshes.resize(count, empty);
        RecalculateBounds();
    }
}

void Mesh::AppendTrianglesOfSubMesh(std::vector<int32_t>& out, uint32_t subMesh) const
{
    // The index is not checked here; the callers make sure that it is below the sub-mesh count.
    const SubMesh& s = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndices(subMesh);
    if (!indices || s.indexCount == 0)
        return;
    // Strips are expanded, so callers get a plain triangle list for either kind of sub-mesh.
    if (s.isTriStrip)
        AppendStripAsTriangles(indices, s.indexCount, out);
    else
        out.insert(out.end(), indices, indices + s.indexCount);
}

void Mesh::GetTriangles(std::vector<int32_t>& out) const
{
    out.clear();
    for (uint32_t s = 0; s < m_SubMeshes.size(); ++s)
        AppendTrianglesOfSubMesh(out, s);
}

void Mesh::GetTrianglesOfSubMesh(std::vector<int32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= m_SubMeshes.size())
    {
        ErrorStringInstanceID("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    AppendTrianglesOfSubMesh(out, subMesh);
}

void Mesh::GetTriangleStrip(std::vector<int32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= m_SubMeshes.size())
    {
        ErrorStringInstanceID("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const uint16_t* indices = GetSubMeshIndices(subMesh);
    // A sub-mesh stored as a triangle list gives an empty result, not a converted strip.
    if (m_SubMeshes[subMesh].isTriStrip && indices)
        out.assign(indices, indices + m_SubMeshes[subMesh].indexCount);
}

void Mesh::CalcSubMeshVertexRange(uint32_t subMesh)
{
    SubMesh& s = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndices(subMesh);
    if (!indices || s.indexCount == 0)
    {
        SetVertexRange(s, 0, 0, 0);
        return;
    }
    // For sub-meshes whose indices are already in the buffer; StoreSubMeshIndices gathers the same
    // range while it copies.
    auto range = std::minmax_element(indices, indices + s.indexCount);
    SetVertexRange(s, s.indexCount, *range.first, *range.second);
}

// --- Bounds and normals ---

void Mesh::NotifyBoundsChanged()
{
    NotifyUsers(kOnDidModifyMeshBounds);
    NotifyIntermediateUsers(1);
}

// Takes in each vertex, whether or not an index uses it, and notifies nobody; RecalculateBounds
// adds the notification.
void Mesh::CalculateBounds()
{
    MinMax box;
    StrideIterator<Vector3f> v = m_VertexData.MakeChannelIteratorVector3f(kShaderChannelVertex);
    if (v.GetPointer())
        for (uint32_t i = 0; i < GetVertexCount(); ++i, ++v)
            box.Add(*v);
    StoreBounds(box.Box());
}

void Mesh::StoreBounds(const AABB& vertexBounds)
{
    m_LocalAABB = vertexBounds;
    // The sub-mesh boxes depend on the positions as well, so they are renewed together with the
    // mesh's box.
    for (uint32_t s = 0; s < m_SubMeshes.size(); ++s)
        CalculateSubMeshBounds(s);
}

// The box of the indexed vertices in index order; one outside the vertices is passed over
// unless the indices are known to be below the count.
template<bool kIndicesChecked>
static void AddIndexedVertices(MinMax& box, const StrideIterator<Vector3f>& v, const uint16_t* indices,
                               uint32_t indexCount, uint32_t vertexCount)
{
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        const uint32_t index = indices[i];
        // The flag is a template argument, so the comparison drops out of the loop when the
        // indices are known to be in range.
        if (kIndicesChecked || index < vertexCount)
            box.Add(v[index]);
    }
}

// A sub-mesh without indices has the empty box (sub-mesh counts raised ahead of the indices
// give many); the count and the vertices are read once, not again for every index.
void Mesh::CalculateSubMeshBounds(uint32_t subMesh, bool indicesChecked)
{
    MinMax box;
    SubMesh& s = m_SubMeshes[subMesh];
    const uint32_t indexCount = s.indexCount;
    const uint16_t* indices = indexCount ? GetSubMeshIndices(subMesh) : nullptr;
    const StrideIterator<Vector3f> v =
        indices ? m_VertexData.MakeChannelIteratorVector3f(kShaderChannelVertex) : StrideIterator<Vector3f>();
    if (v.GetPointer())
    {
        if (indicesChecked)
            AddIndexedVertices<true>(box, v, indices, indexCount, GetVertexCount());
        else
            AddIndexedVertices<false>(box, v, indices, indexCount, GetVertexCount());
    }
    s.localAABB = box.Box();
}

void Mesh::RecalculateBounds()
{
    CalculateBounds();
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    // Renews the box of this sub-mesh alone; m_LocalAABB stays as it is.
    CalculateSubMeshBounds(subMesh);
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    // Replaces the mesh's box only. The sub-mesh boxes stay, and the next RecalculateBounds or
    // change of vertex count overwrites the value given here.
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateNormals()
{
    ReleaseSkinHandle();
    if (GetVertexCount() > 0)
    {
        // The normal channel has to exist before the iterators are made, as adding it can move the
        // vertex data.
        FormatVertices(GetAvailableChannels() | kVertexChannelMaskNormal);
        std::vector<int32_t> triangles;
        // One list for the whole mesh, with strips expanded, so a vertex shared by two sub-meshes
        // is computed from the triangles of both.
        GetTriangles(triangles);
        StrideIterator<Vector3f> p = m_VertexData.MakeChannelIteratorVector3f(kShaderChannelVertex);
        StrideIterator<Vector3f> n = m_VertexData.MakeChannelIteratorVector3f(kShaderChannelNormal);
        if (p.GetPointer())
            CalculateSmoothNormals(p.GetPointer(), p.GetStride(), reinterpret_cast<const uint32_t*>(triangles.data()),
                                   GetVertexCount(), uint32_t(triangles.size() / 3), n.GetPointer(), n.GetStride());
    }
    SetChannelsDirty(kVertexChannelMaskNormal, false);
}

void Mesh::Optimize()
{
    ReleaseSkinHandle();
    RecalculateBounds();
    for (uint32_t s = 0; s < m_SubMeshes.size(); ++s)
    {
        // Strips are already in the target form, and an empty sub-mesh has nothing to convert.
        if (m_SubMeshes[s].isTriStrip || m_SubMeshes[s].indexCount == 0)
            continue;
        std::vector<int32_t> triangles, strip;
        GetTrianglesOfSubMesh(triangles, s);
        // When no strip is produced the sub-mesh keeps its triangle list. The strip holds 32-bit
        // indices, hence no kMeshIndices16Bit among the flags.
        if (StripifyTriangles(reinterpret_cast<const uint32_t*>(triangles.data()), uint32_t(triangles.size()), strip))
            SetIndices(strip.data(), uint32_t(strip.size()), s, kMeshIndicesStrip | kMeshIndicesRebuildCollision);
    }
    SetChannelsDirty(0, true);
}

void Mesh::Clear(bool keepVertexLayout)
{
    ReleaseSkinHandle();
    // Remembered because the layout may be gone by the end, where these channels are marked as
    // changed.
    const uint32_t hadChannels = GetAvailableChannels();
    // One empty sub-mesh remains, so indices can be set for sub-mesh 0 without raising the count
    // first.
    m_SubMeshes.assign(1, SubMesh());
    m_OffsetsStaleFrom = kOffsetsPacked;
    m_IndexBuffer.clear();
    if (GetVertexCount() > 0 || hadChannels)
    {
        if (keepVertexLayout)
            ResizeVertices(0, hadChannels);
        else
        {
            VertexData empty;
            // The old vertex data moves into the local object and is released with it at the end
            // of this block.
            m_VertexData.Swap(empty);
        }
    }
    if (m_MayHaveSkinOrCollision)
    {
        m_Skin.clear();
        ClearDerivedData();
    }
    SetChannelsDirty(hadChannels, true);
}

// --- Skin ---

bool Mesh::SetBindposes(const Matrix4x4f* poses, uint32_t count)
{
    m_BindPose.assign(poses, poses + count);
    return true;
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, uint32_t count)
{
    ReleaseSkinHandle();
    // The cached influences and the highest bone index are computed from m_Skin, so they are
    // dropped before it changes.
    ClearDerivedData();
    if (count == 0)
    {
        m_Skin.clear();
        return true;
    }
    // One influence per vertex is required; on a mismatch the previous weights stay.
    if (count != GetVertexCount())
    {
        MeshError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                  "Mesh.vertices array.");
        return false;
    }
    m_MayHaveSkinOrCollision = true;
    m_Skin.assign(weights, weights + count);
    SetChannelsDirty(0, false);
    return true;
}

// Returns the influences in the form for 4, 2 or 1 bones per vertex, and null for other numbers or
// without a skin. The narrower forms are built on first request and kept, so the pointer is good
// only until the skin or the derived data changes.
const void* Mesh::GetSkinInfluences(int bonesPerVertex)
{
    m_MayHaveSkinOrCollision = true;
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return m_Skin.data();
    if (bonesPerVertex == 1)
    {
        // Takes the first bone of each influence, whatever its weight.
        if (m_CachedBonesInfluence1.empty())
            for (const BoneInfluence& influence : m_Skin)
                m_CachedBonesInfluence1.push_back(influence.boneIndex[0]);
        return m_CachedBonesInfluence1.data();
    }
    if (bonesPerVertex == 2)
    {
        if (m_CachedBonesInfluence2.empty())
            for (const BoneInfluence& influence : m_Skin)
            {
                // The two weights kept are scaled to add up to 1 again: 0.5 and 0.3 become 0.625
                // and 0.375. If both are 0 they stay 0, which avoids a division by zero.
                float sum = influence.weight[0] + influence.weight[1];
                float inverse = sum != 0.0F ? 1.0F / sum : 0.0F;
                m_CachedBonesInfluence2.push_back({{influence.weight[0] * inverse, influence.weight[1] * inverse},
                                                   {influence.boneIndex[0], influence.boneIndex[1]}});
            }
        return m_CachedBonesInfluence2.data();
    }
    return nullptr;
}

int Mesh::GetMaxBoneIndex()
{
    m_MayHaveSkinOrCollision = true;
    // A negative value means not computed yet. The search starts at 0, so a mesh without a skin
    // gives 0 and is not searched again.
    if (m_MaxBoneIndex < 0)
    {
        int highest = 0;
        for (const BoneInfluence& influence : m_Skin)
            for (int32_t index : influence.boneIndex)
                highest = std::max(highest, int(index));
        m_MaxBoneIndex = highest;
    }
    return m_MaxBoneIndex;
}

// Must be called whenever m_Skin is replaced, or the lazily built values would go on describing
// the old skin.
void Mesh::ClearDerivedData()
{
    m_CachedBonesInfluence1.clear();
    m_CachedBonesInfluence2.clear();
    m_MaxBoneIndex = -1;
}

// --- Copy ---

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    ReleaseSkinHandle();
    const VertexData& from = source.m_VertexData;
    const uint32_t count = from.GetVertexCount();
    // Takes over the source's stream layout too, so both meshes hold the same channels before
    // anything is copied.
    ResizeVertices(count, from.GetChannelMask(), from.GetStreams());

    Matrix3x3f normalMatrix(matrix);
    // The inverse transpose keeps normals perpendicular under uneven scale. For a scale of (2, 1,
    // 1), normal (1, 1, 0) becomes (0.5, 1, 0), and the surface direction (1, -1, 0) becomes (2,
    // -1, 0): their dot product is still 0. The length changes, so each result is normalized.
    normalMatrix.InvertTranspose();
    if (from.HasChannel(kShaderChannelVertex))
    {
        StrideIterator<Vector3f> in = from.MakeChannelIteratorVector3f(kShaderChannelVertex);
        StrideIterator<Vector3f> out = m_VertexData.MakeChannelIteratorVector3f(kShaderChannelVertex);
        for (uint32_t i = 0; i < count; ++i, ++in, ++out)
            *out = matrix.MultiplyPoint3(*in);
    }
    if (from.HasChannel(kShaderChannelNormal))
    {
        StrideIterator<Vector3f> in = from.MakeChannelIteratorVector3f(kShaderChannelNormal);
        StrideIterator<Vector3f> out = m_VertexData.MakeChannelIteratorVector3f(kShaderChannelNormal);
        for (uint32_t i = 0; i < count; ++i, ++in, ++out)
            *out = NormalizeSafe(normalMatrix.MultiplyVector3(*in));
    }
    if (from.HasChannel(kShaderChannelTangent))
    {
        StrideIterator<Vector4f> in = from.MakeChannelIteratorVector4f();
        StrideIterator<Vector4f> out = m_VertexData.MakeChannelIteratorVector4f();
        for (uint32_t i = 0; i < count; ++i, ++in, ++out)
            *out = Vector4f(NormalizeSafe(normalMatrix.MultiplyVector3(Vector3f(in->x, in->y, in->z))), in->w);
    }
    // Colours and UVs do not depend on the matrix, so they are copied unchanged.
    const uint32_t copied = kVertexChannelMaskColor | kVertexChannelMaskTexCoord0 | kVertexChannelMaskTexCoord1;
    CopyChannels(from.GetDataPtr(), from.GetChannels(), m_VertexData.GetDataPtr(), m_VertexData.GetChannels(),
                 from.GetChannelMask() & copied, count);
    // The source's offsets are completed before its sub-meshes are copied; that is why the copy
    // can be marked as packed below.
    source.PackSubMeshOffsets();
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_OffsetsStaleFrom = kOffsetsPacked;
    m_Skin = source.m_Skin;
    // Only ever raised here, since the flag may already be set for another reason, such as
    // collision data.
    m_MayHaveSkinOrCollision |= !m_Skin.empty();
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(from.GetChannelMask(), true);
    // The skin was replaced above, so values derived from the former one must go.
    ClearDerivedData();
}
