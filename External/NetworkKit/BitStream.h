#pragma once
// A stream of bits: values are written most significant bit first, so whole bytes written on a
// byte boundary appear in the buffer as they are. Numbers of 16, 32 and 64 bits travel
// big-endian. Every read checks the bits that remain and fails without moving when too few do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
class BitStream
{
public:
    // Strings longer than this (counting the terminating zero) are neither written nor read.
    static constexpr size_t kDefaultMaxStringLength = 4096;

    BitStream() = default;
    // A stream over a copy of the bytes, read from the start.
    BitStream(const uint8_t* data, size_t byteCount);

    void Reset();
    void SetData(const uint8_t* data, size_t byteCount);
    // A copy of exactly bitCount bits.
    void SetDataBits(const uint8_t* data, size_t bitCount);

    void WriteBit(bool bit);
    // The low count bits of value (count at most 64), most significant first.
    void WriteBits(uint64_t value, int count);
    void WriteUInt8(uint8_t value) { WriteBits(value, 8); }
    void WriteUInt16(uint16_t value) { WriteBits(value, 16); }
    void WriteUInt32(uint32_t value) { WriteBits(value, 32); }
    void WriteUInt64(uint64_t value) { WriteBits(value, 64); }
    void WriteFloat(float value);
    void WriteBytes(const void* data, size_t byteCount);
    // count bits of another stream starting at its bit startBit.
    void WriteBitsFrom(const BitStream& source, size_t startBit, size_t count);
    // A string as a 16-bit length and its bytes; false (nothing written) when too long.
    bool WriteString(const std::string& text, size_t maxLength = kDefaultMaxStringLength);

    bool ReadBit(bool& bit);
    bool ReadBits(uint64_t& value, int count);
    bool ReadUInt8(uint8_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadUInt64(uint64_t& value);
    bool ReadFloat(float& value);
    bool ReadBytes(void* data, size_t byteCount);
    bool ReadString(std::string& text, size_t maxLength = kDefaultMaxStringLength);
    bool IgnoreBits(size_t count);

    size_t GetNumberOfBitsUsed() const { return m_WriteBits; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBits + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadBits; }
    void SetReadOffset(size_t bit) { m_ReadBits = bit < m_WriteBits ? bit : m_WriteBits; }
    void ResetReadPointer() { m_ReadBits = 0; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBits - m_ReadBits; }
    const uint8_t* GetData() const { return m_Bytes.data(); }
    // Bit i of the buffer (0 when beyond the written bits).
    bool GetBit(size_t bit) const;

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_WriteBits = 0;
    size_t m_ReadBits = 0;
};
}
