/*
 * Each type lists its fields once in a templated Transfer, and the transfer object passed in
 * decides whether they are written, read or remapped. The order of the calls is the order in the
 * stream, so moving a line changes the byte layout that the tests spell out by hand. Derived
 * classes run their base class first, which puts the name at the front of a TransferSample.
 */
#pragma once
// Classes whose transfer functions exercise every field kind of the transfer convention.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

enum
{
    ClassID_TransferSample = 210,
    ClassID_BoolOnly = 211,
};

struct SamplePoint
{
    DECLARE_SERIALIZE(SamplePoint)
    float x = 0;
    float y = 0;
};

template<class TransferFunction>
void SamplePoint::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
}

class TransferSample : public NamedObject
{
    REGISTER_DERIVED_CLASS(TransferSample, NamedObject)
    DECLARE_OBJECT_SERIALIZE(TransferSample)
public:
    TransferSample(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    bool m_Flag = false;
    int32_t m_Count = 0;
    std::vector<int32_t> m_Values;
    PPtr<Object> m_Target;
    std::vector<SamplePoint> m_Points;
    std::string m_Text;
    uint16_t m_Small = 0;
};

template<class TransferFunction>
void TransferSample::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Flag);
    // The bool takes one byte; this adds three so that m_Count starts on a multiple of four.
    transfer.Align();
    TRANSFER(m_Count);
    TRANSFER(m_Values);
    // The flag reaches a remap functor as the reference's meta flags.
    TRANSFER_WITH_FLAGS(m_Target, kStrongPPtrMask);
    TRANSFER(m_Points);
    TRANSFER(m_Text);
    TRANSFER(m_Small);
    transfer.Align();
}

class BoolOnly : public EditorExtension
{
    REGISTER_DERIVED_CLASS(BoolOnly, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(BoolOnly)
public:
    BoolOnly(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    bool m_Enabled = false;
};

template<class TransferFunction>
void BoolOnly::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Enabled);
    transfer.Align();
}
