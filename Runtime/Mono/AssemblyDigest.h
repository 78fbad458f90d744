#pragma once
// The digest of an assembly file: the build records it beside each ahead-of-time module it
// links, from the exact file the module was compiled from, and the start-up compares it with
// the file it is handed. The build identity alone does not tell a damaged copy from the file.

#include <cstddef>
#include <cstdint>
#include <string>

struct AssemblyDigest
{
    uint64_t size;
    uint32_t crc32;

    bool operator==(const AssemblyDigest&) const = default;
};

AssemblyDigest DigestOfAssemblyBytes(const void* data, size_t size);
// The digest of the file at that path; false when it cannot be read (an empty file has one).
bool DigestOfFile(const std::string& path, AssemblyDigest& digest);
