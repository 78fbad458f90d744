/*
 * Keeps a byte stream in memory with separate read and write positions, both starting at zero. The
 * typed reads and stores all go through readBuffer and storeBuffer, which hold the bounds check
 * and the growth. Values are copied as raw bytes in the machine's own byte order, with no padding
 * between them.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t capacity)
    : m_OwnsBuffer(buffer == nullptr), m_ReadPosition(0), m_WritePosition(0), m_Capacity(capacity), m_Buffer(buffer)
{
    // A zero capacity allocates nothing; the first store then makes the buffer.
    if (m_OwnsBuffer && capacity > 0)
        m_Buffer = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemPhysics, capacity, 16));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer)
        ORVEX_FREE(kMemPhysics, m_Buffer);
}

void MemoryStream::readBuffer(void* buffer, uint32_t size) const
{
    // Past the capacity nothing is read and the destination stays as it was.
    if (uint64_t(m_ReadPosition) + size > m_Capacity)
        return;
    std::memcpy(buffer, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
}

template<class T>
T MemoryStream::ReadValue() const
{
    // Starts at zero, so a read past the capacity returns 0.
    T value{};
    readBuffer(&value, sizeof(T));
    return value;
}

uint8_t MemoryStream::readByte() const { return ReadValue<uint8_t>(); }
uint16_t MemoryStream::readWord() const { return ReadValue<uint16_t>(); }
uint32_t MemoryStream::readDword() const { return ReadValue<uint32_t>(); }
float MemoryStream::readFloat() const { return ReadValue<float>(); }
double MemoryStream::readDouble() const { return ReadValue<double>(); }

pk::Stream& MemoryStream::storeBuffer(const void* buffer, uint32_t size)
{
    // An exact fit grows too: position 12 plus 4 bytes in a capacity of 16 reallocates. The sum is
    // taken in 64 bits so that it cannot wrap.
    if (uint64_t(m_WritePosition) + size >= m_Capacity)
    {
        // Small stores add 4096 bytes, larger ones twice their size: 5000 bytes on a capacity of
        // 4096 give 14096.
        uint32_t capacity = m_Capacity + (size <= 4096 ? 4096 : 2 * size);
        uint8_t* grown = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemPhysics, capacity, 16));
        if (m_Buffer && m_WritePosition > 0)
            std::memcpy(grown, m_Buffer, m_WritePosition);
        // A caller's buffer is left to the caller. From here on the stream owns the copy it writes
        // to.
        if (m_OwnsBuffer && m_Buffer)
            ORVEX_FREE(kMemPhysics, m_Buffer);
        m_Buffer = grown;
        m_Capacity = capacity;
        m_OwnsBuffer = true;
    }
    std::memcpy(m_Buffer + m_WritePosition, buffer, size);
    m_WritePosition += size;
    return *this;
}

pk::Stream& MemoryStream::storeByte(uint8_t value) { return storeBuffer(&value, sizeof(value)); }
pk::Stream& MemoryStream::storeWord(uint16_t value) { return storeBuffer(&value, sizeof(value)); }
pk::Stream& MemoryStream::storeDword(uint32_t value) { return storeBuffer(&value, sizeof(value)); }
pk::Stream& MemoryStream::storeFloat(float value) { return storeBuffer(&value, sizeof(value)); }
pk::Stream& MemoryStream::storeDouble(double value) { return storeBuffer(&value, sizeof(value)); }
