// orvex-assembly-digest <assembly> <output source> <symbol>: writes a source that defines the
// assembly file's digest under the symbol, built into the file's ahead-of-time module.
// orvex-assembly-digest --built-files <output source> <function> <file>...: writes a source
// that defines the function, which registers each file's digest under its file name (the class
// libraries and their ahead-of-time images that the build made).
#include "Runtime/Mono/AssemblyDigest.h"
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The file's name only: the source stays the same in every clone, for the compiler cache.
std::string FileName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

bool ReadDigest(const char* path, AssemblyDigest& digest)
{
    if (DigestOfFile(path, digest))
        return true;
    std::fprintf(stderr, "orvex-assembly-digest: cannot read the file '%s'\n", path);
    return false;
}

FILE* OpenSource(const char* path, const std::string& what)
{
    FILE* out = std::fopen(path, "w");
    if (out == nullptr)
        std::perror(path);
    else
        std::fprintf(out, "// Generated: %s.\n#include \"Runtime/Mono/AotModules.h\"\n", what.c_str());
    return out;
}

int WriteModuleDigest(const char* assembly, const char* source, const char* symbol)
{
    AssemblyDigest digest;
    if (!ReadDigest(assembly, digest))
        return 1;
    FILE* out = OpenSource(source, "the digest of the " + FileName(assembly) + " that its ahead-of-time module was compiled from");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "extern \"C\" const AssemblyDigest %s = { %" PRIu64 "u, 0x%08" PRIx32 "u };\n", symbol, digest.size, digest.crc);
    return std::fclose(out) == 0 ? 0 : 1;
}

int WriteBuiltFileDigests(const char* source, const char* function, char** files, int count)
{
    std::string calls;
    for (int i = 0; i < count; i++)
    {
        AssemblyDigest digest;
        if (!ReadDigest(files[i], digest))
            return 1;
        char line[512];
        std::snprintf(line, sizeof(line),
                      "    static const AssemblyDigest file%d = { %" PRIu64 "u, 0x%08" PRIx32 "u };\n"
                      "    OrvexRegisterBuiltFile(\"%s\", &file%d);\n",
                      i, digest.size, digest.crc, FileName(files[i]).c_str(), i);
        calls += line;
    }
    FILE* out = OpenSource(source, "the digests of the files the build made, by file name");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "void %s()\n{\n%s}\n", function, calls.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--built-files") == 0)
        return WriteBuiltFileDigests(argv[2], argv[3], argv + 4, argc - 4);
    if (argc == 4)
        return WriteModuleDigest(argv[1], argv[2], argv[3]);
    std::fprintf(stderr, "usage: orvex-assembly-digest <assembly> <output source> <symbol>\n"
                         "       orvex-assembly-digest --built-files <output source> <function> <file>...\n");
    return 2;
}
