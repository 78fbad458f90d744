/*
 * Collects objects, type trees and external references in memory, then lays them out as one
 * serialized file. Object bytes enter either ready-made or by running an engine object through the
 * write transfer, and are kept sorted by path ID. Build first fixes where each object's data
 * starts, then writes the metadata that records those starts, and last joins header, metadata and
 * data. The byte order is fixed at construction, since type trees are turned into bytes as soon as
 * they are added.
 */
#include "tools/assetwriter/SerializedFileWriter.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
    const size_t kObjectAlignment = 8;
    const size_t kDataAlignment = 16;

    // Gives the next multiple of alignment: with 8, a value of 9 becomes 16 and 16 stays 16.
    size_t RoundUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

    class ByteSink
    {
    public:
        explicit ByteSink(bool bigEndian) : m_BigEndian(bigEndian) {}

        // Appends the low size bytes of value. For 0x0102 and size 2, big-endian gives 01 02 and
        // little-endian 02 01.
        void Word(uint64_t value, int size)
        {
            for (int i = 0; i < size; ++i)
                bytes.push_back(uint8_t(value >> (8 * (m_BigEndian ? size - 1 - i : i))));
        }
        void U16(uint16_t v) { Word(v, 2); }
        void U32(uint32_t v) { Word(v, 4); }
        void U64(uint64_t v) { Word(v, 8); }
        void String(const std::string& s)
        {
            bytes.insert(bytes.end(), s.begin(), s.end());
            bytes.push_back(0);
        }
        // Copies without swapping, so the bytes must already be in the order of the file.
        void Raw(const std::vector<uint8_t>& raw) { bytes.insert(bytes.end(), raw.begin(), raw.end()); }

        std::vector<uint8_t> bytes;

    private:
        bool m_BigEndian;
    };
}

void SerializedFileWriter::AddObjectData(LocalIdentifierInFileType pathID, int classID, const std::vector<uint8_t>& data, int typeID)
{
    // Finds the first object whose ID is not below pathID: either the one to replace or the place
    // to insert, which keeps the list sorted without duplicates.
    auto at = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const PendingObject& o, LocalIdentifierInFileType id) { return o.pathID < id; });
    // A negative typeID, the default, means that the type ID equals the class ID.
    PendingObject object{pathID, classID, typeID < 0 ? classID : typeID, data};
    if (at != m_Objects.end() && at->pathID == pathID)
        *at = object;
    else
        m_Objects.insert(at, object);
}

void SerializedFileWriter::AddExternal(const std::string& pathName)
{
    FileIdentifier identifier;
    identifier.pathName = pathName;
    m_Externals.push_back(identifier);
}

namespace
{
    // Node layout: type, name, byte size, index, is-array, version, meta flags,
    // child count, then the children.
    void FlattenTypeTree(const TypeTree& node, ByteSink& out)
    {
        out.String(node.m_Type);
        out.String(node.m_Name);
        out.U32(uint32_t(node.m_ByteSize));
        out.U32(uint32_t(node.m_Index));
        out.U32(uint32_t(node.m_IsArray));
        out.U32(uint32_t(node.m_Version));
        out.U32(uint32_t(node.m_MetaFlag));
        out.U32(uint32_t(node.m_Children.size()));
        for (const TypeTree& child : node.m_Children)
            FlattenTypeTree(child, out);
    }
}

void SerializedFileWriter::AddTypeTree(int classID, const TypeTree& tree)
{
    for (PendingType& type : m_Types)
        if (type.classID == classID)
            return;
    ByteSink nodes(m_BigEndian);
    FlattenTypeTree(tree, nodes);
    m_Types.push_back({classID, nodes.bytes});
}

void SerializedFileWriter::AddObject(LocalIdentifierInFileType pathID, Object& object)
{
    std::vector<uint8_t> data;
    MemoryCacheWriter memory(data);
    BinaryWriteTransfer transfer(memory, kReadWriteFromSerializedFile | kSerializedFileTransfer, m_BigEndian);
    object.TransferVirtual(transfer);
    // Has to come before AddObjectData, which copies data as it stands at that moment.
    transfer.CompleteWriting();
    AddObjectData(pathID, object.GetClassID(), data);
    if (m_WriteTypeTrees)
    {
        TypeTree tree;
        BuildTypeTree(object, tree, 0);
        AddTypeTree(object.GetClassID(), tree);
    }
}

// Expects one start per object, in the order of m_Objects and counted from the beginning of the
// data section, not of the file.
std::vector<uint8_t> SerializedFileWriter::BuildMetadata(const std::vector<uint32_t>& starts) const
{
    ByteSink m(m_BigEndian);
    m.String(m_EngineVersion);
    m.U32(uint32_t(m_TargetPlatform));
    // This word tells whether type trees follow. Without them the type count is left out too, and
    // the next word is the identifier flag.
    m.U32(m_Types.empty() ? 0 : 1);
    if (!m_Types.empty())
    {
        m.U32(uint32_t(m_Types.size()));
        for (const PendingType& type : m_Types)
        {
            m.U32(uint32_t(type.classID));
            m.Raw(type.nodeBytes);
        }
    }
    m.U32(m_LongIdentifiers ? 1 : 0);
    m.U32(uint32_t(m_Objects.size()));
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        const PendingObject& object = m_Objects[i];
        if (m_LongIdentifiers)
            m.U64(uint64_t(uint32_t(object.pathID)));
        else
            m.U32(uint32_t(object.pathID));
        m.U32(starts[i]);
        m.U32(uint32_t(object.data.size()));
        m.U32(uint32_t(object.typeID));
        m.U16(uint16_t(object.classID));
        m.U16(0);
    }
    m.U32(uint32_t(m_Externals.size()));
    for (const FileIdentifier& external : m_Externals)
    {
        m.String(external.secondPathName);
        for (uint32_t word : external.guid)
            m.U32(word);
        m.U32(uint32_t(external.type));
        m.String(external.pathName);
    }
    m.String("");
    return m.bytes;
}

std::vector<uint8_t> SerializedFileWriter::Build() const
{
    std::vector<uint32_t> starts;
    size_t dataSize = 0;
    for (const PendingObject& object : m_Objects)
    {
        // Aligns each start, not each end. Sizes 9, 0 and 3 give starts 0, 16 and 16 and a data
        // size of 19; an empty object may share its start with the next one.
        dataSize = RoundUp(dataSize, kObjectAlignment);
        starts.push_back(uint32_t(dataSize));
        dataSize += object.data.size();
    }
    std::vector<uint8_t> metadata = BuildMetadata(starts);
    // A multiple of 16, so starts aligned to 8 within the data stay aligned to 8 within the file.
    size_t dataOffset = RoundUp(kSerializedFileHeaderSize + metadata.size(), kDataAlignment);
    size_t fileSize = dataOffset + dataSize;

    ByteSink file(true); // the header is always big-endian
    file.U32(uint32_t(metadata.size()));
    file.U32(uint32_t(fileSize));
    file.U32(9);
    file.U32(uint32_t(dataOffset));
    file.bytes.push_back(m_BigEndian ? 1 : 0);
    // Four words and the byte order flag take 17 bytes; zeros fill the rest of the header.
    file.bytes.resize(kSerializedFileHeaderSize, 0);
    file.Raw(metadata);
    // Sizes the whole file with zeros first, so the gaps before and between objects are zero and
    // the copies below stay within bounds.
    file.bytes.resize(fileSize, 0);
    for (size_t i = 0; i < m_Objects.size(); ++i)
        std::copy(m_Objects[i].data.begin(), m_Objects[i].data.end(), file.bytes.begin() + dataOffset + starts[i]);
    return file.bytes;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    std::vector<uint8_t> bytes = Build();
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    bool written = file.Write(0, bytes.data(), int(bytes.size()));
    // Close stands first so that the file is closed even when the write failed.
    return file.Close() && written;
}
