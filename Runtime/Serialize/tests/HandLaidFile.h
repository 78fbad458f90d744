/*
 * Builds the bytes of a serialized file in the layout its version number selects. Metadata writes
 * the type tree, object table and externals in the chosen byte order, leaving out fields older
 * versions lack. Build then puts a 20-byte big-endian header in front: from version 9 the metadata
 * comes before the data, in older versions after it.
 */
#pragma once

#include "Runtime/Serialize/tests/ByteLayout.h"

#include <string>
#include <vector>

// A serialized file laid out field by field, independently of the engine's writer.
struct HandLaidFile
{
    struct Entry
    {
        uint64_t pathID;
        int32_t byteStart; // from the first object byte (v9: the data offset; older: after the header)
        int32_t byteSize;
        int32_t typeID;
        int16_t classID;
        uint16_t destroyed;
    };
    struct External
    {
        std::string secondPath;
        uint32_t guid[4];
        int32_t type;
        std::string path;
    };

    uint32_t version = 9;
    bool bigEndian = false;
    std::string engineVersion = "3.5.6f4";
    int32_t platform = 9;
    int32_t typeTreeFlag = 0;
    std::vector<uint8_t> typeTreeBytes;
    int32_t longIdentifiers = 0;
    std::vector<Entry> objects;
    std::vector<External> externals;
    std::string trailing;
    std::vector<uint8_t> data;
    uint32_t dataAlignment = 16; // v9: the data offset is a multiple of this

    std::vector<uint8_t> Metadata() const
    {
        ByteLayout m(bigEndian);
        if (version >= 7)
            m.CString(engineVersion);
        if (version >= 8)
            m.U32(uint32_t(platform));
        m.U32(uint32_t(typeTreeFlag)).Raw(typeTreeBytes);
        if (version >= 7)
            m.U32(uint32_t(longIdentifiers));
        m.U32(uint32_t(objects.size()));
        for (const Entry& e : objects)
        {
            if (longIdentifiers)
                m.U64(e.pathID);
            else
                m.U32(uint32_t(e.pathID));
            // Older files store offsets from the start of the file, so a byteStart of 0 is written
            // as 20, the header's size.
            m.U32(uint32_t(e.byteStart + (version >= 9 ? 0 : 20))).U32(uint32_t(e.byteSize)).U32(uint32_t(e.typeID));
            m.U16(uint16_t(e.classID)).U16(e.destroyed);
        }
        m.U32(uint32_t(externals.size()));
        for (const External& x : externals)
        {
            if (version >= 6)
                m.CString(x.secondPath);
            if (version >= 5)
                m.U32(x.guid[0]).U32(x.guid[1]).U32(x.guid[2]).U32(x.guid[3]).U32(uint32_t(x.type));
            m.CString(x.path);
        }
        if (version >= 5)
            m.CString(trailing);
        return m.bytes;
    }

    uint32_t DataOffset() const
    {
        size_t end = 20 + Metadata().size();
        // Rounds to a multiple strictly beyond the end: with alignment 16, an end of 30 gives 32
        // but an end of 32 gives 48, so at least one padding byte precedes the data.
        return uint32_t((end + dataAlignment) / dataAlignment * dataAlignment);
    }

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> metadata = Metadata();
        ByteLayout file;
        if (version >= 9)
        {
            uint32_t dataOffset = DataOffset();
            file.BE32(uint32_t(metadata.size())).BE32(uint32_t(dataOffset + data.size())).BE32(version).BE32(dataOffset);
            file.U8(bigEndian ? 1 : 0).Zeros(3);
            file.Raw(metadata).Zeros(dataOffset - 20 - metadata.size()).Raw(data);
        }
        else
        {
            // The extra byte is the byte-order flag, which stands directly before the metadata
            // here and counts towards its size. With 30 bytes of metadata and 100 of data, the
            // sizes are 31 and 151.
            uint32_t metadataSize = uint32_t(metadata.size() + 1);
            file.BE32(metadataSize).BE32(uint32_t(20 + data.size() + metadataSize)).BE32(version).BE32(0).Zeros(4);
            file.Raw(data).U8(bigEndian ? 1 : 0).Raw(metadata);
        }
        return file.bytes;
    }
};
