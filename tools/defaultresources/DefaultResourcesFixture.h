#pragma once
// A small "orvex default resources" file for tests and sample data: a few rows
// of the built-in resource table at the path ID and class ID the table
// expects. Most objects hold only their named-object part (their name); the
// built-in shaders and materials hold their whole serialized form.

#include <cstdint>
#include <string>
#include <vector>

struct DefaultResourceEntry
{
    int pathID;
    int classID;
    std::string name;
    // The object's bytes; empty for a name-only object.
    std::vector<uint8_t> data;
};

// The font with its material and texture, the font shader, two meshes and
// the default diffuse material.
std::vector<DefaultResourceEntry> SmallDefaultResourceEntries();

// A built-in shader: its path ID in the default resources file, its file
// name without the extension, and its text in the shader language.
struct BuiltinShaderText
{
    int pathID;
    const char* fileName;
    std::string text;
};
// Every shader row of the built-in resource table.
std::vector<BuiltinShaderText> BuiltinShaderTexts();

// Every built-in shader and the materials that use them ("Default-Diffuse.mat",
// "Default-Particle.mat" and the font material), with their serialized forms.
std::vector<DefaultResourceEntry> BuiltinShadingResourceEntries();
// The shading rows with the built-in font in place of its material: the text
// font rendered from a free face at 16 pixels into an alpha texture (the
// printable ASCII characters), its material drawing with that texture.
std::vector<DefaultResourceEntry> BuiltinFontResourceEntries();
// The entries with each row in the place of the entry of its path ID (appended when none).
std::vector<DefaultResourceEntry> MergeDefaultResourceEntries(std::vector<DefaultResourceEntry> entries,
                                                              const std::vector<DefaultResourceEntry>& rows);
// The small entries with the shading and font rows in the place of their name-only ones.
std::vector<DefaultResourceEntry> SampleDefaultResourceEntries();

// The bytes a named object's read transfer consumes: the name, then padding.
std::vector<uint8_t> NamedObjectBytes(const std::string& name);

bool WriteDefaultResourcesFile(const std::string& path, const std::vector<DefaultResourceEntry>& entries);
