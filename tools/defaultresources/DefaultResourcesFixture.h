#pragma once
// A small "orvex default resources" file for tests and sample data: a few rows
// of the built-in resource table, each object holding only its named-object
// part (its name), at the path ID and class ID the table expects.

#include <cstdint>
#include <string>
#include <vector>

struct DefaultResourceEntry
{
    int pathID;
    int classID;
    std::string name;
};

// The font with its material and texture, the font shader, two meshes and
// the default diffuse material.
std::vector<DefaultResourceEntry> SmallDefaultResourceEntries();

// The bytes a named object's read transfer consumes: the name, then padding.
std::vector<uint8_t> NamedObjectBytes(const std::string& name);

bool WriteDefaultResourcesFile(const std::string& path, const std::vector<DefaultResourceEntry>& entries);
