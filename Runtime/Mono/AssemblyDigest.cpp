#include "Runtime/Mono/AssemblyDigest.h"

#include <zlib.h>

#include "Runtime/Utilities/MappedFile.h"

// A cyclic check of the bytes: it is for damage, not for a file made to match, and catches any
// run of up to 32 changed bits at a third of the start-up cost of a cryptographic hash.
AssemblyDigest DigestOfAssemblyBytes(const void* data, size_t size)
{
    uLong crc = crc32_z(0L, Z_NULL, 0);
    if (size > 0)
        crc = crc32_z(crc, static_cast<const Bytef*>(data), size);
    return { uint64_t(size), uint32_t(crc) };
}

bool DigestOfFile(const std::string& path, AssemblyDigest& digest)
{
    MappedFile file(path);
    if (!file.Exists() || (file.Data() == nullptr && !file.IsEmpty()))
        return false;
    digest = DigestOfAssemblyBytes(file.Data(), file.Size());
    return true;
}
