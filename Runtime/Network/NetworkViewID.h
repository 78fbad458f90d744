#pragma once
// The network identity of a view: a scene ID (stamped with the level prefix) or an ID from the
// allocator's batches. The prefix is never serialized; the wire form packs both into 16 or 32 bits.

#include <cstdint>
#include <string>

#include "External/NetworkKit/BitStream.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct NetworkViewID
{
    enum Type
    {
        kAllocatedID = 0,
        kSceneID = 1,
    };

    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = kAllocatedID;

    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }

    static NetworkViewID Scene(uint32_t id, uint32_t prefix = 0) { return NetworkViewID{ prefix, id, kSceneID }; }
    static NetworkViewID Allocated(uint32_t id) { return NetworkViewID{ 0, id, kAllocatedID }; }

    bool IsZero() const { return m_LevelPrefix == 0 && m_ID == 0 && m_Type == 0; }
    bool IsSceneID() const { return m_Type == kSceneID; }
    bool operator==(const NetworkViewID& o) const
    {
        return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }

    std::string ToString() const;
    // An ID beyond the 32-bit forms goes out in the long form, which readers take as the zero
    // ID of its type.
    void Write(netkit::BitStream& stream) const;
    bool Read(netkit::BitStream& stream);
};
