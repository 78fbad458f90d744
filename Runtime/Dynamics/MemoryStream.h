#pragma once
// The kit stream over memory that cooked collision meshes are stored into and read from.

#include <cstdint>

#include "External/PhysicsKit/PhysicsKit.h"

class MemoryStream : public pk::Stream
{
public:
    // With a buffer the stream reads it without owning it; without one it owns what it allocates.
    MemoryStream(uint8_t* buffer, uint32_t capacity);
    ~MemoryStream() override;

    uint8_t readByte() const override;
    uint16_t readWord() const override;
    uint32_t readDword() const override;
    float readFloat() const override;
    double readDouble() const override;
    void readBuffer(void* buffer, uint32_t size) const override;
    pk::Stream& storeByte(uint8_t value) override;
    pk::Stream& storeWord(uint16_t value) override;
    pk::Stream& storeDword(uint32_t value) override;
    pk::Stream& storeFloat(float value) override;
    pk::Stream& storeDouble(double value) override;
    pk::Stream& storeBuffer(const void* buffer, uint32_t size) override;

    const uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    template<class T> T ReadValue() const;

    bool m_OwnsBuffer;
    mutable uint32_t m_ReadPosition;
    uint32_t m_WritePosition;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};
