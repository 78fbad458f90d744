#pragma once
// Densely bit-packed arrays ("PackedBitVector"): items of a fixed bit width, one after the other,
// each least-significant bit first, from bit 0 of byte 0. Three forms: unsigned integers,
// quantised floats over one range, and unit quaternions in 32 bits each.

#include <cstdint>
#include <vector>

#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    // Whether m_Data holds every item of m_BitSize bits (at most 32).
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0F;
    float m_Start = 0.0F;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedBitVectorQuat
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

void PackIntBitVector(PackedBitVectorInt& vector, const uint32_t* values, uint32_t count);
// Every item, masked to the bit size. The vector must be consistent.
void UnpackIntBitVector(const PackedBitVectorInt& vector, uint32_t* out);

// The values quantised to bitSize bits (at most 32) over [minimum, maximum].
void PackFloatBitVector(PackedBitVectorFloat& vector, const float* values, uint32_t count, int bitSize);
void UnpackFloatBitVector(const PackedBitVectorFloat& vector, float* out);

// Unit quaternions: the largest component is left out and rebuilt from the other three.
void PackQuaternionBitVector(PackedBitVectorQuat& vector, const Quaternionf* values, uint32_t count);
void UnpackQuaternionBitVector(const PackedBitVectorQuat& vector, Quaternionf* out);
