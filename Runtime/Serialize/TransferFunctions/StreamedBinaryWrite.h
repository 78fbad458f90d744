/*
 * Turns a class's transfer function into bytes. Each field visit passes through the base's
 * Transfer to the field's serialize traits, which come back to the methods here to put values,
 * counts and elements into the block cache in visit order. Names, type strings and meta flags
 * leave no trace in the stream, so a reader has to visit the same fields in the same order. A
 * writer must be set before the first field, and CompleteWriting called after the last.
 */
#pragma once
// BinaryWriteTransfer: appends each field's bytes to a block-cached output stream.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryTransfer.h"

class BinaryWriteTransfer : public StreamedBinaryTransfer<BinaryWriteTransfer, BlockCacheWriter>
{
public:
    explicit BinaryWriteTransfer(int flags = 0, bool swapEndian = false)
        : StreamedBinaryTransfer(flags, swapEndian)
    {
    }
    BinaryWriteTransfer(CacheWriterBase& writer, int flags = 0, bool swapEndian = false)
        : BinaryWriteTransfer(flags, swapEndian)
    {
        SetCacheWriter(writer);
    }

    void SetCacheWriter(CacheWriterBase& writer) { m_Cache.InitWrite(writer); }
    // Hands the written length to the writer; returns whether it took it.
    bool CompleteWriting() { return m_Cache.CompleteWriting(); }
    BlockCacheWriter& GetCachedWriter() { return m_Cache; }
    int GetUserData() const { return m_UserData; }
    void SetUserData(int userData) { m_UserData = userData; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsReadingPPtr() { return false; }
    static constexpr bool IsWritingPPtr() { return true; }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // A bool goes out as exactly 0 or 1 in one byte, whatever its size in memory.
            uint8_t byte = data ? 1 : 0;
            m_Cache.Write(byte);
        }
        else if (m_SwapEndian)
        {
            // The swap works on a copy because data is the live field of the object being written.
            T swapped = data;
            SwapEndianBytes(swapped);
            m_Cache.Write(swapped);
        }
        else
            m_Cache.Write(data);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, int metaFlags = kNoTransferFlags)
    {
        typedef typename Container::value_type Element;
        int32_t size = static_cast<int32_t>(data.size());
        TransferBasicData(size);
        if constexpr (kIsBlockCopyable<Element>)
        {
            // A block copy keeps the host's byte order, so with swapping on it serves only
            // one-byte elements. Three unswapped floats go out as the 4-byte count and one block
            // of 12 bytes; swapped, they go one by one through the loop below.
            if (!m_SwapEndian || sizeof(Element) == 1)
            {
                if (size > 0)
                    m_Cache.Write(data.data(), size * sizeof(Element));
                return;
            }
        }
        for (Element& element : data)
            Transfer(element, "data");
    }

    template<class Map>
    void TransferSTLStyleMap(Map& data, int metaFlags = kNoTransferFlags)
    {
        int32_t size = static_cast<int32_t>(data.size());
        TransferBasicData(size);
        for (auto& entry : data)
        {
            typedef typename Map::key_type Key;
            // Map keys are const but the field visit takes a plain reference; writing a basic
            // value only reads it, so the key order is not disturbed.
            Transfer(const_cast<Key&>(entry.first), "first");
            Transfer(entry.second, "second");
        }
    }

    template<class Set>
    void TransferSTLStyleSet(Set& data, int metaFlags = kNoTransferFlags)
    {
        typedef typename Set::value_type Element;
        int32_t size = static_cast<int32_t>(data.size());
        TransferBasicData(size);
        for (const Element& element : data)
            Transfer(const_cast<Element&>(element), "data");
    }

    void TransferPPtr(int32_t& instanceID);

    // A raw byte block: the count ("size"), then the bytes, then alignment.
    void TransferTypeless(unsigned* byteSize, const char* name, int metaFlags = kNoTransferFlags)
    {
        int32_t size = static_cast<int32_t>(*byteSize);
        TransferBasicData(size);
    }
    void TransferTypelessData(unsigned byteSize, const void* data, int metaFlags = kNoTransferFlags)
    {
        if (byteSize > 0)
            m_Cache.Write(data, byteSize);
        // Runs for an empty block too, so the next field is aligned whether or not there were
        // bytes.
        Align();
    }

private:
    int m_UserData = 0;
};
