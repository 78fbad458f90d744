#pragma once
// Densely bit-packed arrays: item i of bit size n occupies stream bits i*n to
// i*n+n-1, least significant bit first, where stream bit k is bit k%8 of byte k/8.
#include <cstdint>
#include <vector>

#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0F;
    float m_Start = 0.0F;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
    // Logs and returns false when the bit size or the byte count cannot hold the items.
    bool Validate(const char* name) const;
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
    bool Validate(const char* name) const;
};

struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
    bool Validate(const char* name) const;
};

// The byte count that item count x bit size needs.
uint64_t PackedByteCount(uint64_t itemCount, uint32_t bitSize);

void PackFloatBitVector(PackedFloatVector& vector, const float* values, int itemsPerElement, int elementStride,
                        uint32_t elementCount, int bitSize, bool widenByRange);
// Writes elementCount x itemsPerElement floats starting at item firstItem; -1 takes
// every element. The caller has validated the vector and sized the output.
void UnpackFloatBitVector(const PackedFloatVector& vector, float* out, int itemsPerElement, int outStride,
                          uint32_t firstItem = 0, int elementCount = -1);

void PackIntBitVector(PackedIntVector& vector, const uint32_t* values, uint32_t count);
void PackInt16BitVector(PackedIntVector& vector, const uint16_t* values, uint32_t count);
void UnpackIntBitVector(const PackedIntVector& vector, uint32_t* out);
void UnpackInt16BitVector(const PackedIntVector& vector, uint16_t* out);

void PackQuaternionBitVector(PackedQuatVector& vector, const Quaternionf* values, uint32_t count);
void UnpackQuaternionBitVector(const PackedQuatVector& vector, Quaternionf* out);
