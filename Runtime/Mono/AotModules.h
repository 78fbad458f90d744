#pragma once
// The modules of ahead-of-time code that the process registers with the managed runtime, by
// the name of their assembly, and the identity of ahead-of-time code (registered, or an image
// beside its assembly). In ahead-of-time mode the runtime ends the process when it loads an
// assembly without matching code; the loader asks here first.

#include <string>
#include <vector>

#include "Runtime/Mono/AssemblyDigest.h"

// Called by the generated registration functions, before the runtime starts, with the digest of
// the assembly file the module was compiled from.
extern "C" void OrvexRegisterAotModule(void** moduleInfo, const char* assemblyName, const AssemblyDigest* compiledFrom);
// An assembly that the code of another loads by name when it needs it, outside the table of
// assemblies its compiled code names.
extern "C" void OrvexRegisterAotCompanion(const char* assemblyName, const char* companionName);
// The companions registered for the assembly of that name, in registration order.
std::vector<std::string> RegisteredAotCompanions(const std::string& assemblyName);

// Whether the process runs ahead-of-time code: some module was registered.
bool HasRegisteredAotModules();
bool IsAotModuleRegistered(const char* assemblyName);
// The registered module record of the assembly of that name, or null.
const void* FindRegisteredAotModule(const char* assemblyName);
// The digest of the file the registered module of that name was compiled from, or null.
const AssemblyDigest* FindRegisteredAotDigest(const char* assemblyName);

// Called by the generated registration, before the runtime starts, with the digest of a class
// library's assembly or ahead-of-time image file as the build made it, by its file name.
extern "C" void OrvexRegisterBuiltFile(const char* fileName, const AssemblyDigest* digest);
// The file names registered so, in registration order.
std::vector<std::string> RegisteredBuiltFiles();
bool IsBuiltFile(const std::string& path);
// For a file of a name the build recorded: empty when its bytes are the recorded ones, else the
// fault as the rest of a line after its name. Each path is read once a process.
std::string BuiltFileFault(const std::string& path);

// The assembly builds that ahead-of-time code was compiled from and against, each named with
// the identity (module version ID) that the runtime compares with the assembly it loads.
struct AotCodeIdentity
{
    struct Build
    {
        std::string name;
        std::string guid;
    };
    Build compiledFrom;
    std::vector<Build> compiledAgainst;
};

// Reads a module record; false with the problem for a record of another runtime version or
// one that cannot be read.
bool ReadAotCodeIdentity(const void* moduleInfo, AotCodeIdentity& identity, std::string& problem);

// Opens the ahead-of-time image file (what `mono --aot=full X.dll` writes as X.dll.so) as the
// runtime would, after checking that its parts lie inside the file, and answers its module
// record, readable until CloseAotImage; null with the problem otherwise. The runtime opens the
// file again itself when it loads the assembly.
const void* OpenAotImage(const std::string& path, std::string& problem, void*& handle);
void CloseAotImage(void* handle);
