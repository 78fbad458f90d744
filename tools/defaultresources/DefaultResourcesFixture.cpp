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

namespace
{
class Bytes
{
public:
    Bytes& Int(int32_t value) { return Raw(&value, 4); }
    Bytes& Float(float value) { return Raw(&value, 4); }
    Bytes& String(const std::string& text)
    {
        Int((int32_t)text.size());
        Raw(text.data(), text.size());
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    Bytes& Reference(int32_t pathID) { return Int(0).Int(pathID); }
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    Bytes& Raw(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// The named-object part, the text and an empty path name.
std::vector<uint8_t> ShaderBytes(const std::string& name, const char* text)
{
    return Bytes().String(name).String(text).String("").Take();
}

// A material of a shader in this file, its texture property with no texture
// and its colour property at the given value.
std::vector<uint8_t> MaterialBytes(const std::string& name, int shaderPathID, const char* texture,
    const char* color, float r, float g, float b, float a)
{
    Bytes bytes;
    bytes.String(name).Reference(shaderPathID);
    bytes.Int(1).String(texture).Reference(0).Float(1).Float(1).Float(0).Float(0);
    bytes.Int(0);
    bytes.Int(1).String(color).Float(r).Float(g).Float(b).Float(a);
    return bytes.Take();
}
} // namespace

std::vector<DefaultResourceEntry> BuiltinShadingResourceEntries()
{
    std::vector<DefaultResourceEntry> entries;
    for (const BuiltinShaderText& shader : BuiltinShaderTexts())
        entries.push_back({ shader.pathID, ClassID_Shader, shader.fileName, ShaderBytes(shader.fileName, shader.text.c_str()) });
    entries.push_back({ 10302, ClassID_Material, "Default-Diffuse",
        MaterialBytes("Default-Diffuse", 7, "_MainTex", "_Color", 1, 1, 1, 1) });
    entries.push_back({ 10301, ClassID_Material, "Default-Particle",
        MaterialBytes("Default-Particle", 203, "_MainTex", "_TintColor", 0.5F, 0.5F, 0.5F, 0.5F) });
    entries.push_back({ 10100, ClassID_Material, "Font Material",
        MaterialBytes("Font Material", 10101, "_MainTex", "_Color", 1, 1, 1, 1) });
    return entries;
}

std::vector<DefaultResourceEntry> SampleDefaultResourceEntries()
{
    std::vector<DefaultResourceEntry> entries = SmallDefaultResourceEntries();
    for (DefaultResourceEntry& shading : BuiltinShadingResourceEntries())
    {
        bool replaced = false;
        for (DefaultResourceEntry& entry : entries)
            if (entry.pathID == shading.pathID)
            {
                entry = shading;
                replaced = true;
            }
        if (!replaced)
            entries.push_back(shading);
    }
    return entries;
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
        writer.AddObjectData(entry.pathID, entry.classID, entry.data.empty() ? NamedObjectBytes(entry.name) : entry.data);
    return writer.WriteToFile(path);
}
