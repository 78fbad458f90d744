#include "Runtime/Mono/AssemblyDigest.h"

#include <array>
#include <cstring>

#include "Runtime/Utilities/MappedFile.h"

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

// A cyclic check of the bytes: it is for damage, not for a file made to match, and catches any
// run of up to 32 changed bits. The Castagnoli polynomial has an instruction of its own on this
// host's processors, which checks the start-up's 100 MB of class libraries at the speed they are
// read; the table below serves processors without it, with the same answers.
namespace
{
const uint32_t kCastagnoliReflected = 0x82F63B78u;

std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++)
    {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ ((crc & 1) ? kCastagnoliReflected : 0);
        table[i] = crc;
    }
    return table;
}

uint32_t TableCrc(uint32_t crc, const unsigned char* at, size_t size)
{
    static const std::array<uint32_t, 256> table = MakeTable();
    for (; size > 0; size--)
        crc = table[(crc ^ *at++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t InstructionCrc(uint32_t crc, const unsigned char* at, size_t size)
{
    uint64_t wide = crc;
    for (; size >= 8; size -= 8, at += 8)
    {
        uint64_t word;
        std::memcpy(&word, at, sizeof(word));
        wide = _mm_crc32_u64(wide, word);
    }
    crc = uint32_t(wide);
    for (; size > 0; size--)
        crc = _mm_crc32_u8(crc, *at++);
    return crc;
}

bool HasCrcInstruction()
{
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif
}

uint32_t Crc32c(const void* data, size_t size, bool useInstruction)
{
    const unsigned char* at = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
    if (useInstruction && HasCrcInstruction())
        return ~InstructionCrc(~0u, at, size);
#else
    (void)useInstruction;
#endif
    return ~TableCrc(~0u, at, size);
}

AssemblyDigest DigestOfAssemblyBytes(const void* data, size_t size)
{
    return { uint64_t(size), Crc32c(data, size, true) };
}

bool DigestOfFile(const std::string& path, AssemblyDigest& digest)
{
    MappedFile file(path);
    if (!file.Exists() || (file.Data() == nullptr && !file.IsEmpty()))
        return false;
    digest = DigestOfAssemblyBytes(file.Data(), file.Size());
    return true;
}
