#include "tools/defaultresources/DefaultResourcesFixture.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "tools/assetwriter/SerializedFileWriter.h"

std::vector<DefaultResourceEntry> SmallDefaultResourceEntries()
{
    return {
        { 10100, ClassID_Material, "Arial.ttf" },
        { 10101, ClassID_Shader, "Font.shader" },
        { 10102, ClassID_Font, "Arial.ttf" },
        { 10103, ClassID_Texture2D, "Arial.ttf" },
        { 10202, ClassID_Mesh, "Cube.fbx" },
        { 10207, ClassID_Mesh, "New-Sphere.fbx" },
        { 10302, ClassID_Material, "Default-Diffuse.mat" },
    };
}

std::vector<uint8_t> NamedObjectBytes(const std::string& name)
{
    // The length, the characters, then zeros up to a multiple of four.
    const uint32_t length = (uint32_t)name.size();
    std::vector<uint8_t> bytes((4 + name.size() + 3) & ~size_t(3), 0);
    std::memcpy(bytes.data(), &length, 4);
    std::memcpy(bytes.data() + 4, name.data(), name.size());
    return bytes;
}

bool WriteDefaultResourcesFile(const std::string& path, const std::vector<DefaultResourceEntry>& entries)
{
    SerializedFileWriter writer;
    for (const DefaultResourceEntry& entry : entries)
        writer.AddObjectData(entry.pathID, entry.classID, NamedObjectBytes(entry.name));
    return writer.WriteToFile(path);
}
