/*
 * Keeps what the build registered about ahead-of-time code and reads the identity of such code.
 * Three process-wide registries hold the modules, their companions and the digests of built files;
 * the extern "C" functions fill them and the lookups read them. For code in an image file,
 * OpenAotImage yields the module record, ReadAotCodeIdentity copies the identity out of it, and
 * CloseAotImage ends its use. A registered module's record goes straight to ReadAotCodeIdentity.
 */
#include "Runtime/Mono/AotModules.h"

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <map>

#include "Runtime/Mono/ManagedFileCheck.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/MappedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Holds pointers only, so the registered record and digest must stay in place as long as lookups
// can return them.
struct RegisteredModule
{
    const void* info;
    const AssemblyDigest* compiledFrom;
};

std::map<std::string, RegisteredModule>& RegisteredModules()
{
    // Created at the first call and never freed, so it is ready for whichever registration comes
    // first and outlasts static destruction at exit.
    static std::map<std::string, RegisteredModule>* modules = new std::map<std::string, RegisteredModule>();
    return *modules;
}

const RegisteredModule* FindRegistered(const char* assemblyName)
{
    // Must come before the lookup, which would build a string from the null pointer.
    if (assemblyName == nullptr)
        return nullptr;
    auto found = RegisteredModules().find(assemblyName);
    return found == RegisteredModules().end() ? nullptr : &found->second;
}

std::map<std::string, std::vector<std::string>>& RegisteredCompanions()
{
    static std::map<std::string, std::vector<std::string>>* companions = new std::map<std::string, std::vector<std::string>>();
    return *companions;
}

// A vector, not a map, so that the names come back in registration order.
std::vector<std::pair<std::string, const AssemblyDigest*>>& BuiltFiles()
{
    static auto* files = new std::vector<std::pair<std::string, const AssemblyDigest*>>();
    return *files;
}

const AssemblyDigest* FindBuiltFileDigest(const std::string& path)
{
    // Only the last path component counts: a file of a recorded name matches in whatever folder it
    // lies.
    const std::string name = GetLastPathNameComponent(path);
    for (const auto& file : BuiltFiles())
        if (file.first == name)
            return file.second;
    return nullptr;
}

// The record layout of the host runtime's ahead-of-time code (Mono 6.8): a format version,
// then pointers, among them the image table and the compiled assembly's identity and name.
// The table holds a count, then per assembly its name, identity, culture and key token as
// zero-terminated strings, padded to 8 bytes, and five 32-bit numbers (flags and the
// version); it lists the compiled assembly among the others, not always first.
const uint32_t kAotFormatVersion = 171;
// Byte offsets from the start of the record. They hold for the format version above only, so the
// version is checked before they are used.
const size_t kImageTableOffset = 160;
const size_t kAssemblyGuidOffset = 184;
const size_t kAssemblyNameOffset = 256;
// These two limits bound how far a damaged table can lead the reader.
const uint32_t kMostTableEntries = 4096;
const size_t kLongestTableString = 1024;

bool ReadTableString(const char*& at, std::string& text)
{
    // A result equal to the limit means that no terminator was found, so the longest accepted
    // string has 1023 bytes. The position moves only on success.
    size_t length = strnlen(at, kLongestTableString);
    if (length == kLongestTableString)
        return false;
    text.assign(at, length);
    at += length + 1;
    return true;
}

bool ReadTableEntry(const char*& at, AotCodeIdentity::Build& build)
{
    std::string culture, token;
    if (!ReadTableString(at, build.name) || !ReadTableString(at, build.guid) || !ReadTableString(at, culture) ||
        !ReadTableString(at, token))
        return false;
    // Rounds the address itself, not the distance from the table's start, up to a multiple of 8:
    // one ending in 0x0D moves to 0x10, and one already aligned stays. The five numbers are then
    // skipped as 20 bytes, which puts the position at the next entry.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(at) + 7) & ~uintptr_t(7);
    at = reinterpret_cast<const char*>(aligned) + 5 * sizeof(uint32_t);
    return true;
}

}

extern "C" void OrvexRegisterAotModule(void** moduleInfo, const char* assemblyName, const AssemblyDigest* compiledFrom)
{
    // A second registration under the same name replaces the first here. The name must not be
    // null, as it becomes a string key.
    RegisteredModules()[assemblyName] = { moduleInfo, compiledFrom };
    mono_aot_register_module(moduleInfo);
}

extern "C" void OrvexRegisterAotCompanion(const char* assemblyName, const char* companionName)
{
    RegisteredCompanions()[assemblyName].push_back(companionName);
}

std::vector<std::string> RegisteredAotCompanions(const std::string& assemblyName)
{
    // Uses find because the index operator would add an empty entry for each name asked about.
    auto found = RegisteredCompanions().find(assemblyName);
    return found == RegisteredCompanions().end() ? std::vector<std::string>() : found->second;
}

extern "C" void OrvexRegisterBuiltFile(const char* fileName, const AssemblyDigest* digest)
{
    // The first digest registered for a file name stays; later ones are ignored.
    if (!FindBuiltFileDigest(fileName))
        BuiltFiles().push_back({ fileName, digest });
}

std::vector<std::string> RegisteredBuiltFiles()
{
    std::vector<std::string> names;
    for (const auto& file : BuiltFiles())
        names.push_back(file.first);
    return names;
}

bool IsBuiltFile(const std::string& path)
{
    return FindBuiltFileDigest(path) != nullptr;
}

// Empty also when the build recorded no file of that name, so a caller that must tell this from a
// match asks IsBuiltFile first. The fault texts begin with a space because they are appended to
// the file's name.
std::string BuiltFileFault(const std::string& path)
{
    static auto* faults = new std::map<std::string, std::string>();
    const AssemblyDigest* built = FindBuiltFileDigest(path);
    if (built == nullptr)
        return "";
    auto found = faults->find(path);
    if (found != faults->end())
        return found->second;
    AssemblyDigest digest;
    // Adds an empty entry that stays empty when the content matches, so good results are
    // remembered as well as faults.
    std::string& fault = (*faults)[path];
    if (!DigestOfFile(path, digest))
        fault = " cannot be read";
    else if (!(digest == *built))
        fault = " is not the one the build made (its content differs)";
    return fault;
}

bool HasRegisteredAotModules()
{
    return !RegisteredModules().empty();
}

bool IsAotModuleRegistered(const char* assemblyName)
{
    return FindRegisteredAotModule(assemblyName) != nullptr;
}

const void* FindRegisteredAotModule(const char* assemblyName)
{
    const RegisteredModule* module = FindRegistered(assemblyName);
    return module ? module->info : nullptr;
}

const AssemblyDigest* FindRegisteredAotDigest(const char* assemblyName)
{
    const RegisteredModule* module = FindRegistered(assemblyName);
    return module ? module->compiledFrom : nullptr;
}

// Fills the identity with copied strings, so it stays usable after the image is closed. On failure
// it may be partly filled and must not be used.
bool ReadAotCodeIdentity(const void* moduleInfo, AotCodeIdentity& identity, std::string& problem)
{
    uint32_t version = 0;
    std::memcpy(&version, moduleInfo, sizeof(version));
    if (version != kAotFormatVersion)
    {
        problem = "it was compiled for another version of the runtime (format " + std::to_string(version) + ", not " +
                  std::to_string(kAotFormatVersion) + ")";
        return false;
    }
    const char* table = nullptr;
    const char* guid = nullptr;
    const char* name = nullptr;
    std::memcpy(&table, static_cast<const char*>(moduleInfo) + kImageTableOffset, sizeof(table));
    std::memcpy(&guid, static_cast<const char*>(moduleInfo) + kAssemblyGuidOffset, sizeof(guid));
    std::memcpy(&name, static_cast<const char*>(moduleInfo) + kAssemblyNameOffset, sizeof(name));
    uint32_t count = 0;
    // Without a table the count stays 0, which the check below refuses before anything is read
    // through the position.
    if (table)
        std::memcpy(&count, table, sizeof(count));
    const char* at = table + sizeof(uint32_t);
    bool read = guid && name && count > 0 && count <= kMostTableEntries && ReadTableString(guid, identity.compiledFrom.guid) &&
                ReadTableString(name, identity.compiledFrom.name);
    identity.compiledAgainst.clear();
    for (uint32_t i = 0; read && i < count; i++)
    {
        AotCodeIdentity::Build build;
        read = ReadTableEntry(at, build);
        // The compiled assembly's own entry is left out by name wherever it stands: for X, a table
        // of mscorlib, X and Y gives mscorlib and Y.
        if (read && build.name != identity.compiledFrom.name)
            identity.compiledAgainst.push_back(build);
    }
    if (!read)
        problem = "its table of assemblies cannot be read";
    return read;
}

const void* OpenAotImage(const std::string& path, std::string& problem, void*& handle)
{
    // Set first, so that after an early return the caller can still pass the handle to
    // CloseAotImage.
    handle = nullptr;
    {
        // The block limits the mapping to the checks; it is gone before the file is opened as a
        // library.
        MappedFile file(path);
        if (!file.Fault().empty())
        {
            problem = "it " + file.Fault();
            return nullptr;
        }
        if (!file.Exists())
        {
            problem = "it is missing";
            return nullptr;
        }
        if (file.Data() == nullptr)
        {
            problem = "it is empty or cannot be read";
            return nullptr;
        }
        // Must precede dlopen, which maps the file by its own headers and can crash the process
        // when they point past its end.
        if (!CheckSharedObjectBytes(file.Data(), file.Size(), problem))
            return nullptr;
    }
    // RTLD_LOCAL keeps the image's symbols out of lookups by other libraries, since each image
    // exports its record under the same name.
    handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        problem = std::string("it cannot be opened: ") + (reason ? reason : "unknown reason");
        return nullptr;
    }
    const void* info = dlsym(handle, "mono_aot_file_info");
    // The handle stays open here although the answer is null, so the caller must close it in this
    // case too.
    if (info == nullptr)
        problem = "it holds no ahead-of-time module";
    return info;
}

// Takes the null handle of a failed open or of a registered module. After it, pointers into the
// image's record must not be used.
void CloseAotImage(void* handle)
{
    if (handle)
        dlclose(handle);
}
