#pragma once
// The digest of an assembly file or an ahead-of-time image: the build records it beside each
// ahead-of-time module it links, from the exact file the module was compiled from, and for the
// class libraries and their images; orvex-aot-compile records it for a bundle's own images. The
// start-up compares it with the file it is handed: the build identity alone does not tell a
// damaged copy from the file.

#include <cstddef>
#include <cstdint>
#include <string>

struct AssemblyDigest
{
    uint64_t size;
    uint32_t crc;   // CRC-32C (Castagnoli) of the bytes

    bool operator==(const AssemblyDigest&) const = default;
};

AssemblyDigest DigestOfAssemblyBytes(const void* data, size_t size);
// The CRC-32C of the bytes, with the processor's instruction where it has one and the caller
// allows it, else by table: both give the same answer.
uint32_t Crc32c(const void* data, size_t size, bool useInstruction);
// The digest of the file at that path; false when it cannot be read (an empty file has one).
bool DigestOfFile(const std::string& path, AssemblyDigest& digest);
