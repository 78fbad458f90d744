/*
 * Packs values into a growing byte vector bit by bit and reads them back in the same order.
 * Separate write and read positions, both counted in bits, share the buffer, and the read position
 * stays at or below the write position, which keeps the unread count from wrapping. Typed calls go
 * through WriteBits and ReadBits, which move whole bytes while their position is on a byte
 * boundary and single bits otherwise.
 */
#include "External/NetworkKit/BitStream.h"

#include <cstring>

namespace netkit
{
BitStream::BitStream(const uint8_t* data, size_t byteCount)
{
    SetData(data, byteCount);
}

void BitStream::Reset()
{
    m_Bytes.clear();
    m_WriteBits = 0;
    m_ReadBits = 0;
}

void BitStream::SetData(const uint8_t* data, size_t byteCount)
{
    m_Bytes.assign(data, data + byteCount);
    m_WriteBits = byteCount * 8;
    m_ReadBits = 0;
}

void BitStream::SetDataBits(const uint8_t* data, size_t bitCount)
{
    // Rounds up to whole bytes: 13 bits copy 2 bytes, but the bit count stays 13, so the last 3
    // bits cannot be read.
    m_Bytes.assign(data, data + (bitCount + 7) / 8);
    m_WriteBits = bitCount;
    m_ReadBits = 0;
}

bool BitStream::GetBit(size_t bit) const
{
    if (bit >= m_WriteBits)
        return false;
    // Bit 0 is the top bit of byte 0; bit 10 is in byte 1, shifted down by 5.
    return (m_Bytes[bit >> 3] >> (7 - (bit & 7))) & 1;
}

void BitStream::WriteBit(bool bit)
{
    // On a boundary the next bit has no byte yet, so one is added before it is indexed.
    if ((m_WriteBits & 7) == 0)
        m_Bytes.push_back(0);
    if (bit)
        m_Bytes[m_WriteBits >> 3] |= uint8_t(0x80u >> (m_WriteBits & 7));
    ++m_WriteBits;
}

void BitStream::WriteBits(uint64_t value, int count)
{
    // Whole bytes on a byte boundary go straight in.
    while (count >= 8 && (m_WriteBits & 7) == 0)
    {
        // Lowering count first makes it the shift for the top remaining byte: 12 bits of 0xABC
        // store 0xAB, then 0xC goes bit by bit.
        count -= 8;
        m_Bytes.push_back(uint8_t(value >> count));
        m_WriteBits += 8;
    }
    for (int i = count - 1; i >= 0; --i)
        WriteBit((value >> i) & 1);
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number, so ReadFloat restores it exactly.
    std::memcpy(&bits, &value, sizeof(bits));
    WriteUInt32(bits);
}

void BitStream::WriteBytes(const void* data, size_t byteCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if ((m_WriteBits & 7) == 0)
    {
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + byteCount);
        m_WriteBits += byteCount * 8;
        return;
    }
    for (size_t i = 0; i < byteCount; ++i)
        WriteBits(bytes[i], 8);
}

void BitStream::WriteBitsFrom(const BitStream& source, size_t startBit, size_t count)
{
    // Trims the request to what the source holds, without reporting it. Subtracting avoids the
    // overflow that startBit + count could cause.
    if (startBit >= source.m_WriteBits)
        count = 0;
    else if (count > source.m_WriteBits - startBit)
        count = source.m_WriteBits - startBit;
    if ((startBit & 7) == 0 && (m_WriteBits & 7) == 0)
    {
        // With both sides aligned, 20 bits copy as 2 bytes, leaving 4 for the loop below.
        size_t whole = count / 8;
        m_Bytes.insert(m_Bytes.end(), source.m_Bytes.begin() + startBit / 8, source.m_Bytes.begin() + startBit / 8 + whole);
        m_WriteBits += whole * 8;
        startBit += whole * 8;
        count -= whole * 8;
    }
    for (size_t i = 0; i < count; ++i)
        WriteBit(source.GetBit(startBit + i));
}

bool BitStream::WriteString(const std::string& text, size_t maxLength)
{
    // The extra one counts a terminator that is not written, so the default limit admits 4095
    // characters; 0xFFFF is the most the 16-bit length can hold.
    if (text.size() + 1 > maxLength || text.size() > 0xFFFF)
        return false;
    WriteUInt16(uint16_t(text.size()));
    WriteBytes(text.data(), text.size());
    return true;
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadBits >= m_WriteBits)
        return false;
    bit = GetBit(m_ReadBits++);
    return true;
}

bool BitStream::ReadBits(uint64_t& value, int count)
{
    // Checked before anything moves, so a failed read leaves both value and position alone.
    if (count < 0 || count > 64 || GetNumberOfUnreadBits() < size_t(count))
        return false;
    uint64_t v = 0;
    while (count >= 8 && (m_ReadBits & 7) == 0)
    {
        v = (v << 8) | m_Bytes[m_ReadBits >> 3];
        m_ReadBits += 8;
        count -= 8;
    }
    for (int i = 0; i < count; ++i)
        v = (v << 1) | (GetBit(m_ReadBits++) ? 1u : 0u);
    value = v;
    return true;
}

bool BitStream::ReadUInt8(uint8_t& value)
{
    uint64_t v;
    if (!ReadBits(v, 8))
        return false;
    value = uint8_t(v);
    return true;
}

bool BitStream::ReadUInt16(uint16_t& value)
{
    uint64_t v;
    if (!ReadBits(v, 16))
        return false;
    value = uint16_t(v);
    return true;
}

bool BitStream::ReadUInt32(uint32_t& value)
{
    uint64_t v;
    if (!ReadBits(v, 32))
        return false;
    value = uint32_t(v);
    return true;
}

bool BitStream::ReadInt32(int32_t& value)
{
    uint32_t v;
    if (!ReadUInt32(v))
        return false;
    value = int32_t(v);
    return true;
}

bool BitStream::ReadUInt64(uint64_t& value)
{
    return ReadBits(value, 64);
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::ReadBytes(void* data, size_t byteCount)
{
    // Dividing the unread bits avoids the overflow that multiplying byteCount by 8 could cause.
    if (GetNumberOfUnreadBits() / 8 < byteCount)
        return false;
    uint8_t* out = static_cast<uint8_t*>(data);
    if ((m_ReadBits & 7) == 0)
    {
        // A zero-byte read at the very end would otherwise index past the last byte.
        if (byteCount)
            std::memcpy(out, &m_Bytes[m_ReadBits >> 3], byteCount);
        m_ReadBits += byteCount * 8;
        return true;
    }
    for (size_t i = 0; i < byteCount; ++i)
    {
        uint64_t v;
        ReadBits(v, 8);
        out[i] = uint8_t(v);
    }
    return true;
}

bool BitStream::ReadString(std::string& text, size_t maxLength)
{
    size_t start = m_ReadBits;
    uint16_t length;
    if (!ReadUInt16(length))
        return false;
    // Checks the stored length against the limit and the remaining bytes before text is resized,
    // so a failure leaves text as it was.
    if (size_t(length) + 1 > maxLength || GetNumberOfUnreadBits() / 8 < length)
    {
        // The length has already been consumed, so step back to let the caller retry from the same
        // place.
        m_ReadBits = start;
        return false;
    }
    text.resize(length);
    ReadBytes(text.data(), length);
    return true;
}

bool BitStream::IgnoreBits(size_t count)
{
    if (GetNumberOfUnreadBits() < count)
        return false;
    m_ReadBits += count;
    return true;
}
}
