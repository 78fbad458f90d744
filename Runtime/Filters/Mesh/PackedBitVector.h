#pragma once
// Densely bit-packed arrays ("PackedBitVector"): item i of bit size n occupies stream bits i*n to
// i*n+n-1, least significant bit first, where stream bit k is bit k%8 of byte k/8. Three forms:
// unsigned integers, quantised floats over one range, and unit quaternions in 32 bits each.
#include <cstdint>
#include <vector>

#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

// Meshes and animation curves store the integer and float forms differently, and files of both
// kinds must keep loading as they were written: mesh streams align once, after m_BitSize, divide
// by the range and expand in double precision; curves align after m_Data as well, and work with
// the range's reciprocal in single precision both ways.
struct MeshStreamForm
{
    static constexpr bool kAlignsAfterData = false;
};
struct CurveForm
{
    static constexpr bool kAlignsAfterData = true;
};

// What the integer and float forms share: the item count, the bytes and the bit size.
template<class Form>
struct PackedBitsOf
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    // Whether m_Data holds every item of m_BitSize bits (at most 32).
    bool IsConsistent() const;
    // Logs and returns false when the bit size or the byte count cannot hold the items.
    bool Validate(const char* name) const;

protected:
    // The bytes and the bit size, as the form aligns them.
    template<class TransferFunction>
    void TransferBits(TransferFunction& transfer)
    {
        transfer.Transfer(m_Data, "m_Data");
        if constexpr (Form::kAlignsAfterData)
            transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

template<class Form>
struct PackedFloatVectorOf : PackedBitsOf<Form>
{
    float m_Range = 0.0F;
    float m_Start = 0.0F;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(this->m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        this->TransferBits(transfer);
    }
};

template<class Form>
struct PackedIntVectorOf : PackedBitsOf<Form>
{
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(this->m_NumItems, "m_NumItems");
        this->TransferBits(transfer);
    }
};

// One form serves both: its only alignment follows m_Data.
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
    bool IsConsistent() const;
    bool Validate(const char* name) const;
};

using PackedFloatVector = PackedFloatVectorOf<MeshStreamForm>;
using PackedIntVector = PackedIntVectorOf<MeshStreamForm>;
using PackedBitVectorFloat = PackedFloatVectorOf<CurveForm>;
using PackedBitVectorInt = PackedIntVectorOf<CurveForm>;
using PackedBitVectorQuat = PackedQuatVector;

// The byte count that item count x bit size needs.
uint64_t PackedByteCount(uint64_t itemCount, uint32_t bitSize);

// The values quantised to bitSize bits (at most 32) over [minimum, maximum]; with widenByRange the
// bit size grows by ceil(log2(range)).
template<class Form>
void PackFloatBitVector(PackedFloatVectorOf<Form>& vector, const float* values, int itemsPerElement, int elementStride,
                        uint32_t elementCount, int bitSize, bool widenByRange);
// Writes elementCount x itemsPerElement floats starting at item firstItem; -1 takes
// every element. The caller has validated the vector and sized the output.
template<class Form>
void UnpackFloatBitVector(const PackedFloatVectorOf<Form>& vector, float* out, int itemsPerElement, int outStride,
                          uint32_t firstItem = 0, int elementCount = -1);

// Every value in the bit width of the largest.
template<class Form>
void PackIntBitVector(PackedIntVectorOf<Form>& vector, const uint32_t* values, uint32_t count);
template<class Form>
void PackInt16BitVector(PackedIntVectorOf<Form>& vector, const uint16_t* values, uint32_t count);
// Every item. The vector must be consistent.
template<class Form>
void UnpackIntBitVector(const PackedIntVectorOf<Form>& vector, uint32_t* out);
template<class Form>
void UnpackInt16BitVector(const PackedIntVectorOf<Form>& vector, uint16_t* out);

// Unit quaternions: the largest component is left out and rebuilt from the other three.
void PackQuaternionBitVector(PackedQuatVector& vector, const Quaternionf* values, uint32_t count);
void UnpackQuaternionBitVector(const PackedQuatVector& vector, Quaternionf* out);
