/*
 * Packs integers, floats and quaternions into a continuous bit stream and reads them back through
 * a matching writer and reader. Each pack function records the item count, sizes a zeroed byte
 * array and then writes item after item. Unpacking has to use the same widths in the same order,
 * since nothing in the stream marks where an item starts. The reader makes no bounds check, so
 * IsConsistent must hold first, and the output array needs room for m_NumItems entries.
 */
#include "Runtime/Animation/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Rounds up to whole bytes, in 64 bits so that a large count cannot wrap: 3 items of 7 bits are 21
// bits and take 3 bytes.
uint64_t BytesFor(uint64_t items, uint64_t bits)
{
    return (items * bits + 7) / 8;
}

class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    // Sets bits but does not clear them, so the array must already be zeroed and long enough.
    void Write(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Bit)
        {
            if ((value >> i) & 1U)
                m_Bytes[m_Bit >> 3] |= (uint8_t)(1U << (m_Bit & 7));
        }
    }

private:
    std::vector<uint8_t>& m_Bytes;
    uint64_t m_Bit = 0;
};

class BitReader
{
public:
    explicit BitReader(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Bit)
        {
            if ((m_Bytes[m_Bit >> 3] >> (m_Bit & 7)) & 1U)
                value |= 1U << i;
        }
        return value;
    }

private:
    const std::vector<uint8_t>& m_Bytes;
    uint64_t m_Bit = 0;
};

uint32_t MaxQuantum(int bits)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for full width; 6 bits
    // give 63.
    return bits >= 32 ? 0xFFFFFFFFU : (1U << bits) - 1U;
}

constexpr int kQuatHeaderBits = 3;
// One kept component gives up a bit so that a quaternion fills exactly 32: 3 + 9 + 10 + 10. It is
// the one after the omitted component, wrapping round, so omitting index 3 leaves index 0 with 9
// bits.
int QuatComponentBits(int omitted, int component)
{
    return component == ((omitted + 1) & 3) ? 9 : 10;
}
} // namespace

namespace
{
bool HoldsItems(uint32_t items, int bits, const std::vector<uint8_t>& data)
{
    // A width of 0 needs no bytes, so any count passes with empty data; this check alone does not
    // bound the count.
    return bits <= 32 && data.size() >= BytesFor(items, bits);
}
}

bool PackedBitVectorInt::IsConsistent() const
{
    return HoldsItems(m_NumItems, m_BitSize, m_Data);
}

bool PackedBitVectorFloat::IsConsistent() const
{
    return HoldsItems(m_NumItems, m_BitSize, m_Data);
}

bool PackedBitVectorQuat::IsConsistent() const
{
    return m_Data.size() >= (uint64_t)m_NumItems * 4;
}

void PackIntBitVector(PackedBitVectorInt& vector, const uint32_t* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    // Stays 0 when every item is 0, and the vector then has no data bytes: the count alone brings
    // the zeros back.
    int bits = 0;
    if (largest == 0xFFFFFFFFU)
        bits = 32;
    else if (largest != 0)
        bits = (int)std::ceil(std::log2((float)largest + 1.0F));
    vector.m_NumItems = count;
    vector.m_BitSize = (uint8_t)bits;
    vector.m_Data.assign(BytesFor(count, bits), 0);
    BitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], bits);
}

void UnpackIntBitVector(const PackedBitVectorInt& vector, uint32_t* out)
{
    BitReader reader(vector.m_Data);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = reader.Read(vector.m_BitSize) & MaxQuantum(vector.m_BitSize);
}

void PackFloatBitVector(PackedBitVectorFloat& vector, const float* values, uint32_t count, int bitSize)
{
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i)
    {
        minimum = std::min(minimum, values[i]);
        maximum = std::max(maximum, values[i]);
    }
    bitSize = std::clamp(bitSize, 0, 32);
    vector.m_NumItems = count;
    vector.m_Start = count ? minimum : 0.0F;
    vector.m_Range = count ? maximum - minimum : 0.0F;
    vector.m_BitSize = (uint8_t)bitSize;
    vector.m_Data.assign(BytesFor(count, bitSize), 0);
    BitWriter writer(vector.m_Data);
    const float scale = 1.0F / vector.m_Range;
    const double top = (double)MaxQuantum(bitSize);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The position in the range is later truncated to a quantum: 0.5 in [0, 1] at 6 bits
        // becomes 31 and reads back as 31/63, about 0.492.
        float x = std::clamp((values[i] - vector.m_Start) * scale, 0.0F, 1.0F);
        // 0 * infinity (every value equal) is not a number and packs to 0.
        uint32_t q = std::isnan(x) ? 0U : (uint32_t)std::min((double)x * top, top);
        writer.Write(q, bitSize);
    }
}

void UnpackFloatBitVector(const PackedBitVectorFloat& vector, float* out)
{
    BitReader reader(vector.m_Data);
    // A range of 0 makes this infinite for nonzero widths, so the quotient is 0 and each item
    // reads as the start.
    const float divisor = (1.0F / vector.m_Range) * (float)MaxQuantum(vector.m_BitSize);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
    {
        // Zero-bit items carry no position inside the range: they all read as its start.
        uint32_t q = reader.Read(vector.m_BitSize);
        out[i] = vector.m_BitSize == 0 ? vector.m_Start : (float)q / divisor + vector.m_Start;
    }
}

void PackQuaternionBitVector(PackedBitVectorQuat& vector, const Quaternionf* values, uint32_t count)
{
    vector.m_NumItems = count;
    vector.m_Data.assign((size_t)count * 4, 0);
    BitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Quaternionf& q = values[i];
        // Leaving out the largest magnitude keeps the error of the rebuilding square root small;
        // on a tie the lower index wins.
        int omitted = 0;
        for (int c = 1; c < 4; ++c)
        {
            if (std::fabs(q[c]) > std::fabs(q[omitted]))
                omitted = c;
        }
        // The square root cannot tell the sign of the omitted component, so bit 2 of the header
        // carries it.
        writer.Write((uint32_t)omitted | (q[omitted] < 0.0F ? 4U : 0U), kQuatHeaderBits);
        for (int c = 0; c < 4; ++c)
        {
            if (c == omitted)
                continue;
            int bits = QuatComponentBits(omitted, c);
            // Maps [-1, 1] onto the quanta and truncates: 0 at 9 bits is 255.5, stored as 255 and
            // read back as about -0.002.
            float u = std::clamp((q[c] + 1.0F) * 0.5F, 0.0F, 1.0F) * (float)MaxQuantum(bits);
            writer.Write((uint32_t)u, bits);
        }
    }
}

void UnpackQuaternionBitVector(const PackedBitVectorQuat& vector, Quaternionf* out)
{
    BitReader reader(vector.m_Data);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
    {
        uint32_t header = reader.Read(kQuatHeaderBits);
        int omitted = (int)(header & 3U);
        Quaternionf q(0.0F, 0.0F, 0.0F, 0.0F);
        float sum = 0.0F;
        for (int c = 0; c < 4; ++c)
        {
            if (c == omitted)
                continue;
            int bits = QuatComponentBits(omitted, c);
            q[c] = (float)((double)reader.Read(bits) / ((double)MaxQuantum(bits) * 0.5) - 1.0);
            sum += q[c] * q[c];
        }
        // Corrupt data can leave more than 1; the square root then stays 0 instead of NaN.
        q[omitted] = std::sqrt(std::max(0.0F, 1.0F - sum));
        if (header & 4U)
            q[omitted] = -q[omitted];
        out[i] = q;
    }
}
