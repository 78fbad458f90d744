/*
 * Converts view IDs to log text and to a compact bit form that Write and Read must agree on. The
 * leading bits give the length and the type, and Write takes the shortest form that fits. Read
 * either consumes one whole ID or fails with the zero ID and the read position unchanged.
 */
#include "Runtime/Network/NetworkViewID.h"

#include <cstdio>

std::string NetworkViewID::ToString() const
{
    char text[96];
    if (IsSceneID())
        std::snprintf(text, sizeof(text), "SceneID: %lu Level Prefix: %lu", (unsigned long)m_ID, (unsigned long)m_LevelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %ld", (long)m_ID);
    return text;
}

void NetworkViewID::Write(netkit::BitStream& stream) const
{
    if (IsSceneID())
    {
        // Prefix 3 with ID 5 fits here: 2 + 4 + 10 bits make 16. ID 2000 needs the next form,
        // where 3 + 15 + 14 bits make 32.
        if (m_ID < 1024 && m_LevelPrefix < 16)
        {
            stream.WriteBits(0, 2);
            stream.WriteBits(m_LevelPrefix, 4);
            stream.WriteBits(m_ID, 10);
            return;
        }
        if (m_ID < 16384 && m_LevelPrefix < 32768)
        {
            stream.WriteBits(0x4, 3);
            stream.WriteBits(m_LevelPrefix, 15);
            stream.WriteBits(m_ID, 14);
            return;
        }
    }
    else
    {
        if (m_ID < 16384)
        {
            stream.WriteBits(1, 2);
            stream.WriteBits(m_ID, 14);
            return;
        }
        if (m_ID < 536870912)
        {
            stream.WriteBits(0x5, 3);
            stream.WriteBits(m_ID, 29);
            return;
        }
    }
    // The third bit still tells the type, but the number is dropped: 61 zero bits fill the form up
    // to 64.
    stream.WriteBits(0x6 | (IsSceneID() ? 0 : 1), 3);
    stream.WriteBits(0, 61);
}

bool NetworkViewID::Read(netkit::BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    size_t start = stream.GetReadOffset();
    uint64_t bits = 0;
    stream.ReadBits(bits, 1);
    if (bits == 0)
    {
        uint64_t allocated, value;
        stream.ReadBits(allocated, 1);
        stream.ReadBits(value, 14);
        m_Type = allocated ? kAllocatedID : kSceneID;
        if (allocated)
            m_ID = uint32_t(value);
        else
        {
            // Undoes the packing of prefix over ID: prefix 3 with ID 5 arrives as 3 * 1024 + 5 =
            // 3077, and the shift and mask give 3 and 5 back.
            m_LevelPrefix = uint32_t(value >> 10);
            m_ID = uint32_t(value & 1023);
        }
        return true;
    }
    uint64_t longForm;
    stream.ReadBits(longForm, 1);
    // Two bits are already read, so 30 or 62 must remain for the 32-bit and 64-bit forms.
    if (stream.GetNumberOfUnreadBits() < (longForm ? 62u : 30u))
    {
        stream.SetReadOffset(start);
        return false;
    }
    uint64_t allocated, value;
    stream.ReadBits(allocated, 1);
    m_Type = allocated ? kAllocatedID : kSceneID;
    if (longForm)
        return stream.IgnoreBits(61);
    stream.ReadBits(value, 29);
    if (allocated)
        m_ID = uint32_t(value);
    else
    {
        m_LevelPrefix = uint32_t(value >> 14);
        m_ID = uint32_t(value & 16383);
    }
    return true;
}
