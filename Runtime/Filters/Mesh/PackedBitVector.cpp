/*
 * Packs integers, floats and quaternions into dense bit streams and expands them again. Each
 * packer sets the counts, fills the bytes with zeros and feeds its items to one BitWriter; the
 * unpackers run a BitReader over the same layout in the same order. Neither class tests for the
 * end of the bytes, so a loaded vector must be validated before it is unpacked. FloatQuantiser
 * holds the arithmetic in which mesh streams and curves differ.
 */
#include "Runtime/Filters/Mesh/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The vector must already have its final size and be all zeros: Write only sets bits, and never
// clears or appends.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    // Takes the low bits first, in pieces that end at byte boundaries; bits above the given count
    // are dropped. With the cursor at 6, writing 22 (binary 10110) in 5 bits puts 2 into the top
    // two bits of byte 0 and 5 into the low three of byte 1.
    void Write(uint32_t value, int bits)
    {
        for (int done = 0; done < bits;)
        {
            int shift = int(m_Cursor & 7);
            int take = std::min(8 - shift, bits - done);
            uint32_t part = (value >> done) & ((1u << take) - 1);
            m_Bytes[m_Cursor >> 3] |= uint8_t(part << shift);
            m_Cursor += take;
            done += take;
        }
    }

private:
    std::vector<uint8_t>& m_Bytes;
    uint64_t m_Cursor = 0;
};

class BitReader
{
public:
    BitReader(const std::vector<uint8_t>& bytes, uint64_t cursor) : m_Bytes(bytes), m_Cursor(cursor) {}
    // Mirrors Write piece by piece. Zero bits return 0 without touching the bytes, so zero-bit
    // items can be read from an empty m_Data.
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int done = 0; done < bits;)
        {
            int shift = int(m_Cursor & 7);
            int take = std::min(8 - shift, bits - done);
            uint32_t part = (uint32_t(m_Bytes[m_Cursor >> 3]) >> shift) & ((1u << take) - 1);
            value |= part << done;
            m_Cursor += take;
            done += take;
        }
        return value;
    }

private:
    const std::vector<uint8_t>& m_Bytes;
    uint64_t m_Cursor;
};

// The shift is done in 64 bits because bits may be 32; a double holds the resulting 4294967295
// exactly. Zero bits give 0, which must not be used as a divisor.
double MaxQuantum(int bits)
{
    return double((uint64_t(1) << bits) - 1);
}

// 0 needs no bits, 5 needs 3. The limit is tested first because shifting a 32-bit value by 32 is
// undefined.
int BitWidth(uint32_t value)
{
    int bits = 0;
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

// More items than any 16-bit mesh or curve needs; items of zero bits take no bytes
// and would otherwise be bounded by nothing.
const uint32_t kMaxPackedItems = 1u << 24;

bool HoldsItems(uint32_t items, uint32_t bitSize, size_t bytes)
{
    return bitSize <= 32 && bytes >= PackedByteCount(items, bitSize);
}

bool ValidateCounts(const char* name, uint32_t items, uint32_t bitSize, size_t bytes)
{
    if (items > kMaxPackedItems)
    {
        ErrorString(Format("Compressed mesh stream %s holds %u items; at most %u are allowed.", name, items,
                           kMaxPackedItems));
        return false;
    }
    if (bitSize > 32)
    {
        ErrorString(Format("Compressed mesh stream %s asks for a bit size of %u; at most 32 is allowed.", name,
                           bitSize));
        return false;
    }
    if (bytes < PackedByteCount(items, bitSize))
    {
        ErrorString(Format("Compressed mesh stream %s holds %zu bytes, but its %u items of %u bits need %llu.", name,
                           bytes, items, bitSize, (unsigned long long)PackedByteCount(items, bitSize)));
        return false;
    }
    return true;
}

// How each stored form turns a float into its place within the range and back.
template<class Form>
struct FloatQuantiser;

template<>
struct FloatQuantiser<MeshStreamForm>
{
    static float Normalise(float offset, float range)
    {
        return range > 0.0F ? std::clamp(offset / range, 0.0F, 1.0F) : 0.0F;
    }
    FloatQuantiser(float range, float start, int bits)
        : m_Scale(bits ? double(range) / MaxQuantum(bits) : 0.0), m_Start(start) {}
    // With no bits there is nothing between the ends; every item is the start.
    float Expand(uint32_t q) const { return float(q * m_Scale + m_Start); }
    double m_Scale;
    float m_Start;
};

template<>
struct FloatQuantiser<CurveForm>
{
    // A range of 0 makes this 0 times infinity, which is NaN; clamp passes it on and
    // PackFloatBitVector stores 0. The reciprocal can round differently from the division used for
    // mesh streams.
    static float Normalise(float offset, float range)
    {
        return std::clamp(offset * (1.0F / range), 0.0F, 1.0F);
    }
    // A range of 0 makes the divisor infinite, so items read as the start. With zero bits the
    // divisor is 0 or NaN, which is why Expand tests m_Bits first.
    FloatQuantiser(float range, float start, int bits)
        : m_Divisor((1.0F / range) * float(uint32_t(MaxQuantum(bits)))), m_Start(start), m_Bits(bits) {}
    // Zero-bit items carry no position inside the range: they all read as its start.
    float Expand(uint32_t q) const { return m_Bits == 0 ? m_Start : float(q) / m_Divisor + m_Start; }
    float m_Divisor;
    float m_Start;
    int m_Bits;
};

template<class Form>
void PackUnsigned(PackedIntVectorOf<Form>& vector, const uint32_t* values, uint32_t count, int bitSize)
{
    vector.m_NumItems = count;
    vector.m_BitSize = uint8_t(bitSize);
    vector.m_Data.assign(size_t(PackedByteCount(count, bitSize)), 0);
    BitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], bitSize);
}
} // namespace

uint64_t PackedByteCount(uint64_t itemCount, uint32_t bitSize)
{
    // Rounds up to whole bytes: 5 items of 3 bits are 15 bits, and (15 + 7) / 8 gives 2. The
    // 64-bit count keeps the product of two 32-bit fields from wrapping.
    return (itemCount * bitSize + 7) / 8;
}

template<class Form>
bool PackedBitsOf<Form>::IsConsistent() const
{
    return HoldsItems(m_NumItems, m_BitSize, m_Data.size());
}

template<class Form>
bool PackedBitsOf<Form>::Validate(const char* name) const
{
    return ValidateCounts(name, m_NumItems, m_BitSize, m_Data.size());
}

bool PackedQuatVector::IsConsistent() const
{
    return HoldsItems(m_NumItems, 32, m_Data.size());
}

bool PackedQuatVector::Validate(const char* name) const
{
    return ValidateCounts(name, m_NumItems, 32, m_Data.size());
}

template<class Form>
void PackFloatBitVector(PackedFloatVectorOf<Form>& vector, const float* values, int itemsPerElement, int elementStride,
                        uint32_t elementCount, int bitSize, bool widenByRange)
{
    // The stride counts bytes, not floats, so the values can lie inside larger vertex records.
    auto item = [&](uint32_t element, int k) {
        return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(values) +
                                              size_t(element) * elementStride)[k];
    };
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t e = 0; e < elementCount; ++e)
        for (int k = 0; k < itemsPerElement; ++k)
        {
            // The order of the arguments matters: with a NaN second, the comparison is false and
            // the old bound stays.
            minimum = std::min(minimum, item(e, k));
            maximum = std::max(maximum, item(e, k));
        }
    // Without elements the bounds are still infinite, so both fields are set to 0.
    float range = elementCount ? maximum - minimum : 0.0F;
    float start = elementCount ? minimum : 0.0F;
    // Keeps the step size roughly constant: 10 bits become 13 for a range of 5 (log2 is about
    // 2.32) but shrink to 8 for a range of 0.25. A range of 0 is left out because its logarithm is
    // minus infinity.
    if (widenByRange && range > 0.0F)
        bitSize += int(std::ceil(std::log2(range)));
    bitSize = std::clamp(bitSize, 0, 32);

    uint32_t count = uint32_t(itemsPerElement) * elementCount;
    vector.m_NumItems = count;
    vector.m_Range = range;
    vector.m_Start = start;
    vector.m_BitSize = uint8_t(bitSize);
    vector.m_Data.assign(size_t(PackedByteCount(count, bitSize)), 0);
    BitWriter writer(vector.m_Data);
    for (uint32_t e = 0; e < elementCount; ++e)
        for (int k = 0; k < itemsPerElement; ++k)
        {
            // The scaled place is cut down, not rounded: 0.5 in 8 bits is 127.5 and packs to 127.
            // It is scaled in double because a float would round the 32-bit maximum up to
            // 4294967296, which does not fit uint32_t.
            float x = FloatQuantiser<Form>::Normalise(item(e, k) - start, range);
            // A place that is not a number (every value equal, or infinite ones) packs to 0.
            writer.Write(std::isnan(x) ? 0u : uint32_t(double(x) * MaxQuantum(bitSize)), bitSize);
        }
}

template<class Form>
void UnpackFloatBitVector(const PackedFloatVectorOf<Form>& vector, float* out, int itemsPerElement, int outStride,
                          uint32_t firstItem, int elementCount)
{
    // A negative count covers the whole vector and does not subtract firstItem, so starting at a
    // later item needs an explicit count.
    uint32_t elements = elementCount < 0 ? vector.m_NumItems / uint32_t(itemsPerElement) : uint32_t(elementCount);
    int bits = vector.m_BitSize;
    const FloatQuantiser<Form> quantiser(vector.m_Range, vector.m_Start, bits);
    BitReader reader(vector.m_Data, uint64_t(firstItem) * bits);
    uint8_t* row = reinterpret_cast<uint8_t*>(out);
    for (uint32_t e = 0; e < elements; ++e, row += outStride)
    {
        float* element = reinterpret_cast<float*>(row);
        for (int k = 0; k < itemsPerElement; ++k)
            element[k] = quantiser.Expand(reader.Read(bits));
    }
}

// {3, 9, 4} has the maximum 9, so each value takes 4 bits and the bytes are 0x93 and 0x04. An
// empty or all-zero array gets bit size 0 and no bytes.
template<class Form>
void PackIntBitVector(PackedIntVectorOf<Form>& vector, const uint32_t* values, uint32_t count)
{
    uint32_t maximum = 0;
    for (uint32_t i = 0; i < count; ++i)
        maximum = std::max(maximum, values[i]);
    PackUnsigned(vector, values, count, BitWidth(maximum));
}

template<class Form>
void PackInt16BitVector(PackedIntVectorOf<Form>& vector, const uint16_t* values, uint32_t count)
{
    std::vector<uint32_t> wide(values, values + count);
    PackIntBitVector(vector, wide.data(), count);
}

template<class Form>
void UnpackIntBitVector(const PackedIntVectorOf<Form>& vector, uint32_t* out)
{
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = reader.Read(vector.m_BitSize);
}

template<class Form>
void UnpackInt16BitVector(const PackedIntVectorOf<Form>& vector, uint16_t* out)
{
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = uint16_t(reader.Read(vector.m_BitSize));
}

namespace
{
constexpr int kQuatHeaderBits = 3;

// The component of largest absolute value; ties go to the earlier one.
int LargestComponent(const Quaternionf& q)
{
    int largest = 0;
    for (int c = 1; c < 4; ++c)
    {
        if (std::fabs(q[c]) > std::fabs(q[largest]))
            largest = c;
    }
    return largest;
}

// The header leaves 29 of the 32 bits for three components: 9 for the one after the omitted
// component (after 3 comes 0) and 10 for the other two. Packer and unpacker must agree on this.
int QuatComponentBits(int omitted, int component)
{
    return component == ((omitted + 1) & 3) ? 9 : 10;
}
} // namespace

void PackQuaternionBitVector(PackedQuatVector& vector, const Quaternionf* values, uint32_t count)
{
    vector.m_NumItems = count;
    vector.m_Data.assign(size_t(count) * 4, 0);
    BitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Quaternionf& q = values[i];
        int omitted = LargestComponent(q);
        // Bits 0 and 1 name the omitted component. Bit 2 keeps its sign, which the square root in
        // the unpacker cannot recover.
        writer.Write(uint32_t(omitted) | (q[omitted] < 0.0F ? 4u : 0u), kQuatHeaderBits);
        for (int c = 0; c < 4; ++c)
        {
            if (c == omitted)
                continue;
            int bits = QuatComponentBits(omitted, c);
            // Maps -1 to 1 onto the whole field, cutting fractions off. For (0, 0, 0, 1) the zeros
            // become 255 in 9 bits and 511 in 10 bits; 255 unpacks to 255 / 255.5 - 1, about
            // -0.002.
            float u = std::clamp((q[c] + 1.0F) * 0.5F, 0.0F, 1.0F) * float(MaxQuantum(bits));
            writer.Write(uint32_t(u), bits);
        }
    }
}

void UnpackQuaternionBitVector(const PackedQuatVector& vector, Quaternionf* out)
{
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
    {
        // The header has to be read first, since the widths of the three fields behind it depend
        // on the omitted component.
        uint32_t header = reader.Read(kQuatHeaderBits);
        int omitted = int(header & 3u);
        Quaternionf q(0.0F, 0.0F, 0.0F, 0.0F);
        float sum = 0.0F;
        for (int c = 0; c < 4; ++c)
        {
            if (c == omitted)
                continue;
            int bits = QuatComponentBits(omitted, c);
            q[c] = float(double(reader.Read(bits)) / (MaxQuantum(bits) * 0.5) - 1.0);
            sum += q[c] * q[c];
        }
        // Corrupt data can leave more than 1; the square root then stays 0 instead of NaN.
        q[omitted] = std::sqrt(std::max(0.0F, 1.0F - sum));
        if (header & 4u)
            q[omitted] = -q[omitted];
        out[i] = q;
    }
}

// Both stored forms, and nothing else, use these.
#define ORVEX_PACKED_FORM(Form)                                                                                      \
    template struct PackedBitsOf<Form>;                                                                            \
    template void PackFloatBitVector(PackedFloatVectorOf<Form>&, const float*, int, int, uint32_t, int, bool);     \
    template void UnpackFloatBitVector(const PackedFloatVectorOf<Form>&, float*, int, int, uint32_t, int);         \
    template void PackIntBitVector(PackedIntVectorOf<Form>&, const uint32_t*, uint32_t);                           \
    template void PackInt16BitVector(PackedIntVectorOf<Form>&, const uint16_t*, uint32_t);                         \
    template void UnpackIntBitVector(const PackedIntVectorOf<Form>&, uint32_t*);                                   \
    template void UnpackInt16BitVector(const PackedIntVectorOf<Form>&, uint16_t*);
// The template bodies are in this unit only, so other units link against these instantiations; a
// new form needs its own line here.
ORVEX_PACKED_FORM(MeshStreamForm)
ORVEX_PACKED_FORM(CurveForm)
