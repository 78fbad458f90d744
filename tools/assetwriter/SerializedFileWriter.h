#pragma once

#include "Runtime/Serialize/SerializedFile.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes serialized asset files of format version 9 for tests and sample data:
// header, metadata (optionally with type trees) and object data, in either byte
// order. Object data is taken as given; it must already be in the file's order.
class Object;
class TypeTree;

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    void SetEngineVersion(const std::string& version) { m_EngineVersion = version; }
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }
    void SetLongIdentifiers(bool longIdentifiers) { m_LongIdentifiers = longIdentifiers; }
    bool IsBigEndian() const { return m_BigEndian; }

    // Replaces an object already stored under the same path ID.
    void AddObjectData(LocalIdentifierInFileType pathID, int classID, const std::vector<uint8_t>& data, int typeID = -1);
    void AddExternal(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
    void AddExternal(const std::string& pathName);
    size_t GetObjectCount() const { return m_Objects.size(); }

    // Writes the object's fields with the serialized-file write transfer (object
    // references go through the persistent manager) in the file's byte order; with
    // type trees on, the first object of each class also adds its class's tree.
    void AddObject(LocalIdentifierInFileType pathID, Object& object);
    void SetWriteTypeTrees(bool write) { m_WriteTypeTrees = write; }
    // One tree per class; later ones for the same class are ignored.
    void AddTypeTree(int classID, const TypeTree& tree);

    std::vector<uint8_t> Build() const;
    bool WriteToFile(const std::string& path) const;

private:
    struct PendingObject
    {
        LocalIdentifierInFileType pathID;
        int classID;
        int typeID;
        std::vector<uint8_t> data;
    };
    struct PendingType
    {
        int classID;
        std::vector<uint8_t> nodeBytes;
    };

    std::vector<uint8_t> BuildMetadata(const std::vector<uint32_t>& starts) const;

    std::vector<PendingObject> m_Objects; // ascending by path ID
    std::vector<PendingType> m_Types;
    std::vector<FileIdentifier> m_Externals;
    std::string m_EngineVersion = "3.5.6f4";
    int32_t m_TargetPlatform = kSerializedFileBuildTarget;
    bool m_LongIdentifiers = false;
    bool m_WriteTypeTrees = false;
    bool m_BigEndian;
};
