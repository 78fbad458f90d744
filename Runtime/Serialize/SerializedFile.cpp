/*
 * Opens a serialized file and turns entries of its object table into live objects. The two
 * initializers choose a reader, over a cached file or over memory blocks, and meet in Open, which
 * has the header checked and the metadata parsed; a refusal drops the reader. The parsed table
 * stays sorted by path ID, and lookups, destruction marks and object reads all depend on that
 * order. ReadObject finds an entry, creates the object unless the caller brought one, and runs a
 * binary transfer from the entry's place in the data.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Version.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Bounds the recursion of SkipTypeTreeNode, whose depth is set by the file. The root counts as
    // depth 0, so depth 64 still passes and 65 fails the parse.
    const size_t kMaxTypeTreeDepth = 64;

    // Independent of the machine's own byte order: the bytes 00 00 01 02 give 1 * 256 + 2 = 258.
    uint32_t FromBigEndian(const uint8_t* p)
    {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }

    template<class T>
    T SwapBytes(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // Bounded reader over the metadata buffer: any read past its end fails the
    // parse instead of touching memory beyond it.
    class MetadataReader
    {
    public:
        MetadataReader(const uint8_t* data, size_t size, bool swap) : m_Cursor(data), m_End(data + size), m_Swap(swap) {}

        template<class T>
        bool Read(T& value)
        {
            if (Remaining() < sizeof(T))
                return Fail();
            // Copied rather than read through a cast pointer, because strings of varying length
            // leave the cursor at unaligned addresses.
            std::memcpy(&value, m_Cursor, sizeof(T));
            if (m_Swap)
                value = SwapBytes(value);
            m_Cursor += sizeof(T);
            return true;
        }

        bool ReadString(std::string& out)
        {
            if (Remaining() == 0)
                return Fail();
            // The search stops at the buffer's end, so a string without a terminator fails the
            // parse.
            const void* zero = std::memchr(m_Cursor, 0, Remaining());
            if (zero == nullptr)
                return Fail();
            const uint8_t* terminator = static_cast<const uint8_t*>(zero);
            out.assign(reinterpret_cast<const char*>(m_Cursor), terminator - m_Cursor);
            m_Cursor = terminator + 1;
            return true;
        }

        bool SkipString()
        {
            std::string ignored;
            return ReadString(ignored);
        }

        size_t Remaining() const { return static_cast<size_t>(m_End - m_Cursor); }
        // Moving the cursor to the end makes later reads fail as well, so a failure cannot be
        // followed by values taken from the wrong position.
        bool Fail() { m_Cursor = m_End; return false; }

    private:
        const uint8_t* m_Cursor;
        const uint8_t* m_End;
        bool m_Swap;
    };

    // Smallest encodings, used to refuse counts that the remaining bytes cannot hold.
    const size_t kMinTypeTreeNodeSize = 1 + 1 + 6 * 4;
    // Two empty strings take one byte each and six 32-bit words take 24, so a node needs at least
    // 26 bytes; the class ID in front makes an entry at least 30.
    const size_t kMinTypeEntrySize = 4 + kMinTypeTreeNodeSize;

    // Walks a node and its descendants depth first only to move the reader past them. Nothing is
    // kept, but each node must be read, because its strings vary in length and the tree's total
    // size is not consulted.
    bool SkipTypeTreeNode(MetadataReader& reader, size_t depth)
    {
        if (depth > kMaxTypeTreeDepth)
            return false;
        int32_t fields[5]; // byte size, index, is array, version, meta flags
        int32_t childCount;
        if (!reader.SkipString() || !reader.SkipString())
            return false;
        for (int32_t& field : fields)
            if (!reader.Read(field))
                return false;
        // The sign is tested before the cast, since a negative count would become a huge size_t.
        // With 100 bytes left, at most 100 / 26 = 3 children are accepted.
        if (!reader.Read(childCount) || childCount < 0 || size_t(childCount) > reader.Remaining() / kMinTypeTreeNodeSize)
            return false;
        for (int32_t i = 0; i < childCount; ++i)
            if (!SkipTypeTreeNode(reader, depth + 1))
                return false;
        return true;
    }

    // The writer stores, after a set type-tree flag, a count and then per class
    // its class ID and its tree. This player has no use for them.
    bool SkipTypeTrees(MetadataReader& reader)
    {
        int32_t count;
        if (!reader.Read(count) || count < 0 || size_t(count) > reader.Remaining() / kMinTypeEntrySize)
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t classID;
            if (!reader.Read(classID) || !SkipTypeTreeNode(reader, 0))
                return false;
        }
        return true;
    }

    // Without a line feed the string must equal the player's version exactly. With one, the text
    // before it is ignored and the rest must be just "1": "x\n1" passes, while "x\n2" and "x\n12"
    // fail.
    bool IsCompatibleVersionString(const std::string& version)
    {
        size_t lineFeed = version.find('\n');
        if (lineFeed == std::string::npos)
            return version == kOrvexVersion;
        return version.compare(lineFeed + 1, std::string::npos, "1") == 0;
    }

    // Counts each string as its terminator alone. An entry thus takes at least 1 byte before
    // version 5, 21 in version 5 and 22 from version 6 on; the sum must follow the fields that
    // ParseMetadata reads per external.
    size_t MinExternalEntrySize(uint32_t version)
    {
        size_t size = 1; // path name
        if (version >= 6)
            size += 1;
        if (version >= 5)
            size += 16 + 4;
        return size;
    }
}

SerializedFile::SerializedFile() = default;
SerializedFile::~SerializedFile() = default;

// The images pass into this object's ownership before the file is opened, so the caller must not
// delete them even when this returns false. A null array leaves all three slots empty.
bool SerializedFile::InitializeRead(const std::string& path, ResourceImage* resourceImages[kResourceImageCount],
                                    size_t cacheSize, size_t maxBlocks, uint32_t options, size_t baseOffset)
{
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i].reset(resourceImages ? resourceImages[i] : nullptr);
    return Open(path, new FileCacherRead(path, cacheSize, maxBlocks), options, baseOffset);
}

bool SerializedFile::InitializeMemoryBlocks(const std::string& path, const std::vector<uint8_t*>& blocks, size_t totalSize,
                                            uint32_t options, size_t baseOffset)
{
    m_MemoryBacked = true;
    return Open(path, new MemoryCacherReadBlocks(blocks, totalSize, kMemoryStreamBlockSize), options, baseOffset);
}

// Takes ownership of the reader. On failure the reader is released at once, and ReadObject then
// returns early on its null check.
bool SerializedFile::Open(const std::string& path, CacheReaderBase* reader, uint32_t options, size_t baseOffset)
{
    m_Path = path;
    m_Options = options | kSerializedFileRead;
    m_BaseOffset = baseOffset;
    m_ReadFile.reset(reader);
    if (!ReadHeaderAndMetadata())
    {
        m_ReadFile.reset();
        return false;
    }
    return true;
}

// Where the header says the metadata and the object data lie, or why it cannot be believed.
std::string SerializedFile::ReadHeader(HeaderLayout& layout)
{
    const size_t length = m_ReadFile->GetFileLength();
    // The first test keeps the subtraction in the second from wrapping when the base offset lies
    // past the end.
    if (m_BaseOffset > length || length - m_BaseOffset < kSerializedFileHeaderSize)
        return Format("the file holds %zu bytes, fewer than a header's %zu", m_BaseOffset > length ? 0 : length - m_BaseOffset,
                      size_t(kSerializedFileHeaderSize));
    const size_t available = length - m_BaseOffset;

    uint8_t header[kSerializedFileHeaderSize];
    m_ReadFile->DirectRead(header, m_BaseOffset, kSerializedFileHeaderSize);
    // The header's words are big-endian whatever the byte-order flag says; the flag governs the
    // metadata and the objects.
    const uint32_t metadataSize = FromBigEndian(header + 0);
    const uint32_t fileSize = FromBigEndian(header + 4);
    m_FormatVersion = FromBigEndian(header + 8);
    const uint32_t headerDataOffset = FromBigEndian(header + 12);

    if (metadataSize == 0xFFFFFFFF)
        return "its header gives no valid metadata size";
    if (m_FormatVersion == 1 || m_FormatVersion > 9)
        return Format("its header gives format version %u, which this player does not read", m_FormatVersion);
    // Only a shortfall is refused. Bytes beyond the stated size are allowed, and the later limits
    // use the header's size rather than the reader's length.
    if (fileSize > available)
        return Format("the file holds %zu bytes, fewer than the %u its header gives", available, fileSize);

    // From version 9 the metadata directly follows the header, and object positions count from the
    // header's data offset.
    if (m_FormatVersion >= 9)
    {
        if (headerDataOffset > fileSize)
            return Format("its header places the object data at %u, past the file's end at %u", headerDataOffset, fileSize);
        // The metadata lies between the header and the file's end.
        if (fileSize < kSerializedFileHeaderSize || metadataSize > fileSize - kSerializedFileHeaderSize)
            return Format("its header gives %u bytes of metadata, more than its file size of %u holds", metadataSize, fileSize);
        layout.byteOrder = header[16];
        layout.metadataStart = kSerializedFileHeaderSize;
        layout.metadataBytes = metadataSize;
        layout.dataOffset = headerDataOffset;
        layout.dataLimit = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize)
            return Format("its header gives %u bytes of metadata, which its file size of %u cannot hold", metadataSize, fileSize);
        // Older formats keep the metadata at the end, with the byte-order flag as its first byte.
        // For a file size of 1000 and 200 bytes of metadata, the flag is at 800, the metadata
        // proper is the 199 bytes from 801, and objects must end by 800.
        layout.metadataStart = fileSize - metadataSize;
        m_ReadFile->DirectRead(&layout.byteOrder, m_BaseOffset + layout.metadataStart, 1);
        layout.metadataStart += 1;
        layout.metadataBytes = metadataSize - 1;
        layout.dataOffset = 0;
        layout.dataLimit = fileSize - metadataSize;
    }
    if (layout.byteOrder > 1)
        return Format("its byte-order flag is %u", unsigned(layout.byteOrder));
    return std::string();
}

bool SerializedFile::ReadHeaderAndMetadata()
{
    // Every refusal is logged as an error: a level file cut short must count against the run, not
    // leave the player on an empty level in silence.
    HeaderLayout layout;
    const std::string problem = ReadHeader(layout);
    if (!problem.empty())
    {
        ErrorString("Failed to read file '" + m_ReadFile->GetPathName() + "' because it is corrupted: " + problem + ".");
        return false;
    }
    m_BigEndian = layout.byteOrder == 1;

    // Not zero-filled first: the read fills every byte (a short read zeros the rest).
    std::unique_ptr<uint8_t[]> metadata(new uint8_t[layout.metadataBytes > 0 ? layout.metadataBytes : 1]);
    if (layout.metadataBytes > 0)
        m_ReadFile->DirectRead(metadata.get(), m_BaseOffset + layout.metadataStart, layout.metadataBytes);
    if (!ParseMetadata(metadata.get(), layout.metadataBytes, layout.dataLimit, layout.dataOffset))
    {
        ErrorString("Failed to read file '" + m_ReadFile->GetPathName() + "' because it is corrupted.");
        // The parse can fail after entries were stored; emptying both tables keeps a refused file
        // from answering lookups with part of its contents.
        m_Objects.clear();
        m_Externals.clear();
        return false;
    }
    // The file's objects are registered as they are read: grow the map once, not by doublings.
    ReserveInstanceIDs(m_Objects.size());
    return true;
}

// Reads the fields strictly in stream order, as nothing in the data marks where one begins. The
// format version decides which are present, so a wrong version test would shift everything after
// it. Returns false at the first field that is missing or out of range, possibly with the tables
// partly filled; the caller clears them.
bool SerializedFile::ParseMetadata(const uint8_t* data, size_t size, size_t dataLimit, size_t dataOffset)
{
    MetadataReader reader(data, size, m_BigEndian);
    const uint32_t version = m_FormatVersion;

    if (version >= 7 && !reader.ReadString(m_VersionString))
        return false;
    if (version >= 8)
    {
        int32_t platform;
        if (!reader.Read(platform))
            return false;
        m_TargetPlatform = platform;
        if (platform != kSerializedFileBuildTarget)
        {
            ErrorString("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                        "Please make sure to build asset bundles using the build target platform that it is used by.\n"
                        "File's Build target is: " + std::to_string(platform) + "\n");
            return false;
        }
    }

    int32_t typeTreeFlag;
    if (!reader.Read(typeTreeFlag))
        return false;
    m_HasTypeTrees = typeTreeFlag != 0;
    if (m_HasTypeTrees)
    {
        ErrorString("Serialized file contains typetree's but the target can't use them. Will ignore typetrees.");
        if (!SkipTypeTrees(reader))
            return false;
    }

    // Formats before 7 have no such field, and the zero then selects 32-bit path IDs.
    int32_t longIdentifiers = 0;
    if (version >= 7 && !reader.Read(longIdentifiers))
        return false;

    int32_t objectCount;
    if (!reader.Read(objectCount) || objectCount < 0)
        return false;
    // A 64-bit path ID adds 4 bytes to an entry. Checking the count before the reserve below keeps
    // a false count from causing a huge allocation: 1000 bytes left allow 50 short entries or 41
    // long ones.
    const size_t entrySize = longIdentifiers ? 24 : 20;
    if (size_t(objectCount) > reader.Remaining() / entrySize)
        return false;
    m_Objects.clear();
    m_Objects.reserve(objectCount);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        ObjectInfo info;
        if (longIdentifiers)
        {
            uint64_t wide;
            if (!reader.Read(wide))
                return false;
            info.pathID = static_cast<LocalIdentifierInFileType>(static_cast<uint32_t>(wide));
        }
        else if (!reader.Read(info.pathID))
            return false;
        int32_t byteStart, byteSize;
        if (!reader.Read(byteStart) || !reader.Read(byteSize) || !reader.Read(info.typeID) ||
            !reader.Read(info.classID) || !reader.Read(info.isDestroyed))
            return false;
        // The 64-bit sum cannot wrap as a 32-bit one could. With the data at 4096, an object at
        // 100 of 50 bytes starts at 4196 and must have a limit of at least 4246.
        int64_t start = int64_t(dataOffset) + byteStart;
        if (start < 0 || byteSize < 0 || uint64_t(start) + uint64_t(byteSize) > dataLimit)
            return false;
        // Lookups halve the table, so a table out of order would hide objects.
        if (i > 0 && info.pathID <= m_Objects.back().pathID)
            return false;
        info.byteStart = static_cast<size_t>(start);
        info.byteSize = static_cast<uint32_t>(byteSize);
        m_Objects.push_back(info);
    }

    // The version matters only where objects would be read by the player's own layout, so a file
    // without objects passes. Files with type trees and the default resources are exempt too.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kSerializedFileIsDefaultResources) == 0 &&
        !IsCompatibleVersionString(m_VersionString))
    {
        ErrorString("Invalid serialized file version. File: \"" + m_Path + "\". Expected version: " + kOrvexVersion +
                    ". Actual version: " + m_VersionString + ".");
        return false;
    }

    int32_t externalCount;
    if (!reader.Read(externalCount) || externalCount < 0 ||
        size_t(externalCount) > reader.Remaining() / MinExternalEntrySize(version))
        return false;
    // The resize comes after the count check, for the same reason as with the objects.
    m_Externals.resize(externalCount);
    for (FileIdentifier& external : m_Externals)
    {
        if (version >= 6 && !reader.ReadString(external.secondPathName))
            return false;
        if (version >= 5)
        {
            for (uint32_t& word : external.guid)
                if (!reader.Read(word))
                    return false;
            if (!reader.Read(external.type))
                return false;
        }
        if (!reader.ReadString(external.pathName))
            return false;
    }

    // The closing string is dropped, but it must be there with its terminator, or the file counts
    // as cut short.
    if (version >= 5 && !reader.SkipString())
        return false;
    return true;
}

// A binary search, valid because ParseMetadata refuses path IDs that do not strictly ascend and
// MarkDestroyed inserts in order. The position found is remembered in an atomic, as this const
// method writes it; relaxed order is enough because the index publishes no other data.
const SerializedFile::ObjectInfo* SerializedFile::SearchObject(LocalIdentifierInFileType pathID) const
{
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                  [](const ObjectInfo& info, LocalIdentifierInFileType id) { return info.pathID < id; });
    if (found == m_Objects.end() || found->pathID != pathID)
        return nullptr;
    m_LastFoundObject.store(size_t(found - m_Objects.begin()), std::memory_order_relaxed);
    return &*found;
}

SerializedFile::ObjectInfo* SerializedFile::FindEntry(LocalIdentifierInFileType pathID)
{
    // Casting const away is valid here, since this method is not const and the entry belongs to
    // its own table.
    return const_cast<ObjectInfo*>(FindObject(pathID));
}

bool SerializedFile::IsAvailable(LocalIdentifierInFileType pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    return info != nullptr && info->isDestroyed == 0;
}

// An entry marked destroyed still reports its class; -1 means that the table has no entry at all.
int SerializedFile::GetClassID(LocalIdentifierInFileType pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    return info ? info->classID : -1;
}

// An ID missing from the table gets an entry of its own that carries just the mark. It goes in at
// its sorted place: with 1, 3 and 7 present, 5 lands before 7. The insertion may move the entries,
// so ObjectInfo pointers obtained earlier must not be used afterwards.
void SerializedFile::MarkDestroyed(LocalIdentifierInFileType pathID)
{
    m_Modified = true;
    if (ObjectInfo* info = FindEntry(pathID))
    {
        info->isDestroyed = 1;
        return;
    }
    ObjectInfo info;
    info.pathID = pathID;
    info.isDestroyed = 1;
    auto at = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const ObjectInfo& entry, LocalIdentifierInFileType id) { return entry.pathID < id; });
    m_Objects.insert(at, info);
}

// Appends to the list without clearing it, in ascending path ID order. Destroyed entries are left
// out, as are those whose class is unknown or has no factory, because no object could be produced
// for them.
void SerializedFile::GetAllFileIDs(std::vector<LocalIdentifierInFileType>* out) const
{
    for (const ObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed != 0)
            continue;
        const Object::RTTI* rtti = Object::ClassIDToRTTI(info.classID);
        if (rtti != nullptr && rtti->factory != nullptr)
            out->push_back(info.pathID);
    }
}

// The object parameter works both ways: null asks for a new object, while an existing one is read
// over in place. On each early return it is left as it came, so a caller that passed null can tell
// failure by finding null still there.
void SerializedFile::ReadObject(LocalIdentifierInFileType pathID, int instanceID, int creationMode, bool persistent, Object*& object)
{
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr || info->isDestroyed != 0 || m_ReadFile == nullptr)
        return;
    // Remembering the last class that passed saves the hierarchy test for runs of one class: 1000
    // entries of the same class in a row need it once.
    if (!m_MayHoldGlobalManagers && info->classID != m_LastClassNotAManager)
    {
        if (Object::IsDerivedFromClassID(info->classID, ClassID(GlobalGameManager)))
        {
            ErrorString(Format("The file '%s' holds the global game manager '%s' at path ID %lld; global game managers are only loaded from the main data file",
                               m_Path.c_str(), Object::ClassIDToString(info->classID).c_str(), (long long)pathID));
            return;
        }
        m_LastClassNotAManager = info->classID;
    }

    if (object == nullptr)
    {
        object = Object::Produce(info->classID, instanceID, kMemBaseObject, static_cast<ObjectCreationMode>(creationMode));
        if (object == nullptr)
        {
            ErrorString("Could not produce class with ID " + std::to_string(info->classID));
            return;
        }
    }
    object->SetIsPersistent(persistent);

    // The file's options go into the transfer flags bit for bit, so the option values must not
    // collide with transfer flags of another meaning.
    int flags = int(m_Options) | kReadWriteFromSerializedFile;
    if (creationMode == kCreateObjectFromNonMainThread)
        flags |= kThreadedSerialization;
    // The entry's byteStart already includes the data offset, so only the base offset is added:
    // 512 + 4196 = 4708.
    size_t start = m_BaseOffset + info->byteStart;
    // The images go in before the read is set up, so that no call comes between them and the
    // transfer's defaults they replace.
    BinaryReadTransfer transfer(flags, m_BigEndian);
    ResourceImage* images[kResourceImageCount] = {m_ResourceImages[0].get(), m_ResourceImages[1].get(), m_ResourceImages[2].get()};
    transfer.SetResourceImages(images);
    transfer.GetCachedReader().SetResourceImages(images);
    transfer.SetCacheReader(*m_ReadFile, start, info->byteSize);
    object->TransferVirtual(transfer);
    // EndReading gives a position in the whole stream, hence the subtraction: an end at 4758 after
    // a start at 4708 means 50 bytes consumed.
    size_t consumed = transfer.EndReading() - start;

    // A mismatch is only reported. The object stays with whatever the transfer put into it, and
    // the next read is unaffected because it starts from its own table entry.
    if (consumed != info->byteSize)
    {
        std::string counts = "(Read " + std::to_string(consumed) + " bytes but expected " + std::to_string(info->byteSize) + " bytes)";
        if (info->classID == ClassID(MonoBehaviour))
            ErrorString("A script behaviour has a different serialization layout when loading. " + counts +
                        "\nDid you #ifdef ORVEX_EDITOR a section of your serialized properties in any of your scripts?");
        else
            ErrorString("Mismatched serialization in the builtin class '" + Object::ClassIDToString(info->classID) + "'. " + counts);
    }

    // Set after the transfer, so that nothing read from the stream can overwrite these flags.
    if (m_Options & kSerializedFileIsDefaultResources)
        object->SetHideFlags(kHideFlagsMask);
}
