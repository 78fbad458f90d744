#pragma once
// The stored form of a compressed rotation curve: key times in 0.01 s steps, quaternions in 32
// bits and slopes in 6 bits over the curve's whole slope range. Lossy by design.

#include <string>

#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Filters/Mesh/PackedBitVector.h"

struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedBitVectorInt m_Times;
    PackedBitVectorQuat m_Values;
    PackedBitVectorFloat m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    // Whether the counts and data lengths agree, so that decoding stays inside every array.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.TransferWithTypeString(m_PreInfinity, "m_PreInfinity", "int");
        transfer.TransferWithTypeString(m_PostInfinity, "m_PostInfinity", "int");
    }
};

void CompressQuaternionCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& curve);
// False (and the curve emptied, its path kept) when the record is inconsistent.
bool DecompressQuaternionCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& curve);
