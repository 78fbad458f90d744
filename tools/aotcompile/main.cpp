// orvex-aot-compile <assembly>...: compiles each assembly ahead of time as the player needs it
// (X.dll.so beside X.dll, against the assemblies of its folder) and writes beside the image the
// record of the assembly it was compiled from and of the image (X.dll.so.digest). The player
// refuses an image without its record, and an assembly or image whose bytes differ from it.
#include "Runtime/Mono/AotImageRecord.h"
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FileName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// Runs the runtime's compiler in the assembly's folder, with that folder as its assemblies path.
int RunCompiler(const std::string& assembly)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        const std::string folder = FolderOf(assembly);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("MONO_PATH", ".", 1);
        const std::string file = FileName(assembly);
        execl(ORVEX_MONO_PROGRAM, ORVEX_MONO_PROGRAM, "--aot=full", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WriteRecord(const std::string& path, const AotImageRecord& record)
{
    const std::string text = FormatAotImageRecord(record);
    const std::string temporary = path + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

int Compile(const std::string& assembly)
{
    const std::string image = assembly + ".so";
    const std::string recordPath = AotImageRecordPath(image);
    AotImageRecord record;
    if (!DigestOfFile(assembly, record.assembly))
    {
        std::fprintf(stderr, "orvex-aot-compile: cannot read the assembly '%s'\n", assembly.c_str());
        return 1;
    }
    // An earlier record must not stand for an image this compile does not finish.
    std::remove(recordPath.c_str());
    const int status = RunCompiler(assembly);
    if (status != 0)
    {
        std::fprintf(stderr, "orvex-aot-compile: the ahead-of-time compile of '%s' failed (status %d)\n", assembly.c_str(), status);
        return 1;
    }
    AssemblyDigest compiled;
    if (!DigestOfFile(assembly, compiled) || !(compiled == record.assembly))
    {
        std::fprintf(stderr, "orvex-aot-compile: the assembly '%s' changed while it was compiled\n", assembly.c_str());
        return 1;
    }
    if (!DigestOfFile(image, record.image))
    {
        std::fprintf(stderr, "orvex-aot-compile: cannot read the image '%s'\n", image.c_str());
        return 1;
    }
    if (!WriteRecord(recordPath, record))
    {
        std::perror(recordPath.c_str());
        return 1;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: orvex-aot-compile <assembly>...\n");
        return 2;
    }
    for (int i = 1; i < argc; i++)
        if (Compile(argv[i]) != 0)
            return 1;
    return 0;
}
