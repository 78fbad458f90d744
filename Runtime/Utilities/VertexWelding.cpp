/*
 * Welds vertices in place with one pass over the input and a chained hash table keyed by position.
 * Input is checked first; then each vertex looks in its bucket for an equal earlier survivor and
 * either maps to it or becomes the next survivor, packed towards the front. The remap from old to
 * new numbers is filled along the way and rewrites the indices at the end. Refused input leaves
 * the vertex and index arrays untouched.
 */
#include "Runtime/Utilities/VertexWelding.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <new>

namespace
{
// A uint16_t reaches 0 to 65535, so exactly 65536 vertices still pass.
const size_t kMaxIndexableVertices = 65536;

bool AttributesMatch(const WeldVertexAttributes& a, const WeldVertexAttributes& b)
{
    // The negated less-than makes a NaN difference count as a mismatch; a plain >= test would let
    // it through as a match.
    for (int i = 0; i < 4; ++i)
        if (!(Abs(a.values[i] - b.values[i]) < 1e-6F) || a.ids[i] != b.ids[i])
            return false;
    return true;
}

bool CheckWeldInput(const dynamic_array<Vector3f>& positions, const dynamic_array<WeldVertexAttributes>& attributes,
                    const dynamic_array<uint16_t>& indices)
{
    size_t count = positions.size();
    if (count > kMaxIndexableVertices)
    {
        ErrorString(Format("WeldVertices: %u vertices are more than 16-bit indices can address", (unsigned)count));
        return false;
    }
    if (!attributes.empty() && attributes.size() != count)
    {
        ErrorString(Format("WeldVertices: %u attribute records for %u vertices", (unsigned)attributes.size(), (unsigned)count));
        return false;
    }
    // Checked up front because the final rewrite in WeldVertices subscripts remap with these
    // indices without a test of its own.
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (indices[i] >= count)
        {
            ErrorString(Format("WeldVertices: index %u is past the vertex count %u", (unsigned)indices[i], (unsigned)count));
            return false;
        }
    }
    return true;
}

void SetIdentityRemap(dynamic_array<uint16_t>& remap, size_t count)
{
    remap.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        remap[i] = (uint16_t)i;
}
}

uint32_t NextPowerOfTwo(uint32_t n)
{
    uint32_t power = 1;
    while (power < n)
        power <<= 1;
    return power;
}

uint32_t HashVertexPosition(const Vector3f& position)
{
    uint32_t x = FloatBits(position.x);
    uint32_t y = FloatBits(position.y);
    uint32_t z = FloatBits(position.z);
    // The unsigned arithmetic may wrap. The shifts fold high bits into the low ones, since
    // WeldVertices keeps only the low bits as the bucket number.
    uint32_t a = (11U * y + x - 17U * z) & 0x7FFFFFFFU;
    return (a >> 12) ^ (a >> 22) ^ a;
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>& attributes,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    if (!CheckWeldInput(positions, attributes, indices))
    {
        // Beyond 65536 vertices an identity would not fit in 16 bits, so remap is left empty
        // instead.
        SetIdentityRemap(remap, positions.size() <= kMaxIndexableVertices ? positions.size() : 0);
        return false;
    }

    const size_t count = positions.size();
    const bool withAttributes = !attributes.empty();
    // A power of two lets a mask pick the bucket: 5 vertices give 8 buckets and the mask 7, and 0
    // vertices still give one bucket.
    const uint32_t tableSize = NextPowerOfTwo((uint32_t)count);

    // Buckets hold the newest survivor of their chain; links the next older one.
    int32_t* storage = new (std::nothrow) int32_t[count + tableSize];
    if (storage == nullptr)
    {
        ErrorString("WeldVertices: out of memory");
        SetIdentityRemap(remap, count);
        return false;
    }
    int32_t* buckets = storage;
    int32_t* links = storage + tableSize;
    for (uint32_t i = 0; i < tableSize; ++i)
        buckets[i] = -1;
    remap.resize_uninitialized(count);

    size_t survivors = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f p = positions[j];
        uint32_t bucket = HashVertexPosition(p) & (tableSize - 1);
        int32_t match = -1;
        // The chain runs from newest to oldest, so when several survivors lie within the attribute
        // tolerance the latest one is taken.
        for (int32_t k = buckets[bucket]; k != -1; k = links[k])
        {
            const Vector3f& q = positions[k];
            if (q.x == p.x && q.y == p.y && q.z == p.z && (!withAttributes || AttributesMatch(attributes[k], attributes[j])))
            {
                match = k;
                break;
            }
        }

        if (match != -1)
        {
            remap[j] = (uint16_t)match;
            continue;
        }

        // Survivors are compacted in input order: c never passes j.
        remap[j] = (uint16_t)survivors;
        positions[survivors] = p;
        if (withAttributes)
            attributes[survivors] = attributes[j];
        links[survivors] = buckets[bucket];
        buckets[bucket] = (int32_t)survivors;
        ++survivors;
    }
    delete[] storage;

    if (survivors == count)
        return false;

    positions.resize_uninitialized(survivors);
    if (withAttributes)
        attributes.resize_uninitialized(survivors);
    // Vertices A, B, A give remap 0, 1, 0 and two survivors, so the indices 0, 1, 2 become 0, 1,
    // 0.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = remap[indices[i]];
    return true;
}

bool WeldVertexPositions(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    dynamic_array<WeldVertexAttributes> noAttributes;
    return WeldVertices(positions, noAttributes, indices, remap);
}
