#include "Runtime/Mono/AssemblyDigest.h"

#include <zlib.h>

// A cyclic check of the bytes: it catches every damage of up to 32 adjacent bits, and
// costs a fraction of a cryptographic hash on the start-up's path (no one forges these files).
AssemblyDigest DigestOfAssemblyBytes(const void* data, size_t size)
{
    uLong crc = crc32_z(0L, Z_NULL, 0);
    if (size > 0)
        crc = crc32_z(crc, static_cast<const Bytef*>(data), size);
    return { uint64_t(size), uint32_t(crc) };
}
