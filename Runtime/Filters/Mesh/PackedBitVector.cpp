#include "Runtime/Filters/Mesh/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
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

double MaxQuantum(int bits)
{
    return double((uint64_t(1) << bits) - 1);
}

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

void PackUnsigned(PackedIntVector& vector, const uint32_t* values, uint32_t count, int bitSize)
{
    vector.m_NumItems = count;
    vector.m_BitSize = uint8_t(bitSize);
    vector.m_Data.assign(size_t(PackedByteCount(count, bitSize)), 0);
    BitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], bitSize);
}
}

uint64_t PackedByteCount(uint64_t itemCount, uint32_t bitSize)
{
    return (itemCount * bitSize + 7) / 8;
}

bool PackedFloatVector::Validate(const char* name) const
{
    return ValidateCounts(name, m_NumItems, m_BitSize, m_Data.size());
}

bool PackedIntVector::Validate(const char* name) const
{
    return ValidateCounts(name, m_NumItems, m_BitSize, m_Data.size());
}

bool PackedQuatVector::Validate(const char* name) const
{
    return ValidateCounts(name, m_NumItems, 32, m_Data.size());
}

void PackFloatBitVector(PackedFloatVector& vector, const float* values, int itemsPerElement, int elementStride,
                        uint32_t elementCount, int bitSize, bool widenByRange)
{
    auto item = [&](uint32_t element, int k) {
        return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(values) +
                                              size_t(element) * elementStride)[k];
    };
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (uint32_t e = 0; e < elementCount; ++e)
        for (int k = 0; k < itemsPerElement; ++k)
        {
            minimum = std::min(minimum, item(e, k));
            maximum = std::max(maximum, item(e, k));
        }
    float range = elementCount ? maximum - minimum : 0.0F;
    float start = elementCount ? minimum : 0.0F;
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
            float x = range > 0.0F ? std::clamp((item(e, k) - start) / range, 0.0F, 1.0F) : 0.0F;
            writer.Write(uint32_t(double(x) * MaxQuantum(bitSize)), bitSize);
        }
}

void UnpackFloatBitVector(const PackedFloatVector& vector, float* out, int itemsPerElement, int outStride,
                          uint32_t firstItem, int elementCount)
{
    uint32_t elements = elementCount < 0 ? vector.m_NumItems / uint32_t(itemsPerElement) : uint32_t(elementCount);
    int bits = vector.m_BitSize;
    // With no bits there is nothing between the ends; every item is the start.
    double scale = bits ? double(vector.m_Range) / MaxQuantum(bits) : 0.0;
    BitReader reader(vector.m_Data, uint64_t(firstItem) * bits);
    uint8_t* row = reinterpret_cast<uint8_t*>(out);
    for (uint32_t e = 0; e < elements; ++e, row += outStride)
    {
        float* element = reinterpret_cast<float*>(row);
        for (int k = 0; k < itemsPerElement; ++k)
            element[k] = float(reader.Read(bits) * scale + vector.m_Start);
    }
}

void PackIntBitVector(PackedIntVector& vector, const uint32_t* values, uint32_t count)
{
    uint32_t maximum = 0;
    for (uint32_t i = 0; i < count; ++i)
        maximum = std::max(maximum, values[i]);
    PackUnsigned(vector, values, count, BitWidth(maximum));
}

void PackInt16BitVector(PackedIntVector& vector, const uint16_t* values, uint32_t count)
{
    std::vector<uint32_t> wide(values, values + count);
    PackIntBitVector(vector, wide.data(), count);
}

void UnpackIntBitVector(const PackedIntVector& vector, uint32_t* out)
{
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = reader.Read(vector.m_BitSize);
}

void UnpackInt16BitVector(const PackedIntVector& vector, uint16_t* out)
{
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = uint16_t(reader.Read(vector.m_BitSize));
}

namespace
{
int LargestComponent(const float c[4])
{
    float ax = std::fabs(c[0]), ay = std::fabs(c[1]), az = std::fabs(c[2]), aw = std::fabs(c[3]);
    if (aw > ax && aw > ay && aw > az)
        return 3;
    if (az > ax && az > ay)
        return 2;
    return ax >= ay ? 0 : 1;
}

int QuaternionComponentBits(int component, int picked)
{
    return component == (picked + 1) % 4 ? 9 : 10;
}
}

void PackQuaternionBitVector(PackedQuatVector& vector, const Quaternionf* values, uint32_t count)
{
    vector.m_NumItems = count;
    vector.m_Data.assign(size_t(count) * 4, 0);
    BitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float c[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        int picked = LargestComponent(c);
        writer.Write(uint32_t(picked + (c[picked] < 0.0F ? 4 : 0)), 3);
        for (int k = 0; k < 4; ++k)
        {
            if (k == picked)
                continue;
            int bits = QuaternionComponentBits(k, picked);
            double x = std::clamp((c[k] + 1.0) / 2.0, 0.0, 1.0);
            writer.Write(uint32_t(x * MaxQuantum(bits)), bits);
        }
    }
}

void UnpackQuaternionBitVector(const PackedQuatVector& vector, Quaternionf* out)
{
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
    {
        uint32_t code = reader.Read(3);
        int picked = int(code & 3);
        float c[4] = {};
        float sum = 0.0F;
        for (int k = 0; k < 4; ++k)
        {
            if (k == picked)
                continue;
            int bits = QuaternionComponentBits(k, picked);
            c[k] = float(reader.Read(bits) / (MaxQuantum(bits) / 2.0) - 1.0);
            sum += c[k] * c[k];
        }
        c[picked] = std::sqrt(std::max(0.0F, 1.0F - sum));
        if (code & 4)
            c[picked] = -c[picked];
        out[i] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}
