// orvex-assembly-digest <assembly> <output source> <symbol>: writes a source that defines the
// assembly file's digest under the symbol, built into the file's ahead-of-time module.
#include "Runtime/Mono/AssemblyDigest.h"
#include "Runtime/Utilities/MappedFile.h"
#include <cinttypes>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: orvex-assembly-digest <assembly> <output source> <symbol>\n");
        return 2;
    }
    MappedFile assembly(argv[1]);
    if (assembly.Data() == nullptr)
    {
        std::fprintf(stderr, "orvex-assembly-digest: cannot read the assembly '%s'\n", argv[1]);
        return 1;
    }
    const AssemblyDigest digest = DigestOfAssemblyBytes(assembly.Data(), assembly.Size());
    std::string name(argv[1]);
    name = name.substr(name.find_last_of('/') + 1);
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr)
    {
        std::perror(argv[2]);
        return 1;
    }
    // The file's name only: the source stays the same in every clone, for the compiler cache.
    std::fprintf(out, "// Generated: the digest of the %s that its ahead-of-time module was compiled from.\n", name.c_str());
    std::fprintf(out, "#include \"Runtime/Mono/AssemblyDigest.h\"\n");
    std::fprintf(out, "extern \"C\" const AssemblyDigest %s = { %" PRIu64 "u, 0x%08" PRIx32 "u };\n", argv[3], digest.size, digest.crc32);
    return std::fclose(out) == 0 ? 0 : 1;
}
