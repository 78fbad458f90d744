#include "Runtime/Mono/AssemblyAdmission.h"

#include <strings.h>

#include "Runtime/Mono/AotImageRecord.h"
#include "Runtime/Mono/AotModules.h"
#include "Runtime/Mono/ManagedFileCheck.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MappedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

struct AssemblyAdmission::Candidate
{
    enum State { kUnchecked, kChecking, kChecked };
    std::string relative, absolute;
    bool listed = false;
    MonoImage* image = nullptr;
    std::string name, guid;
    AssemblyDigest digest = {};
    // Its bytes are not those the player's module of its name was compiled from.
    bool differsFromCompiled = false;
    std::string refusal;
    State state = kUnchecked;

    std::string Named() const { return (listed ? "The script assembly '" : "The assembly '") + relative + "'"; }
    void Refuse(const std::string& line)
    {
        if (refusal.empty())
            refusal = line;
    }
};

namespace
{
bool SameGuid(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The identity of an assembly that the runtime loaded already (the core library at its start).
bool LoadedAssemblyGuid(const std::string& name, std::string& guid)
{
    MonoAssemblyName* assemblyName = mono_assembly_name_new(name.c_str());
    if (assemblyName == nullptr)
        return false;
    MonoAssembly* assembly = mono_assembly_loaded(assemblyName);
    mono_assembly_name_free(assemblyName);
    const char* loaded = assembly ? mono_image_get_guid(mono_assembly_get_image(assembly)) : nullptr;
    if (loaded == nullptr)
        return false;
    guid = loaded;
    return true;
}

// A listed script assembly is handed over as a copy of its checked bytes, which the file on disk
// may change under later. An assembly the compiled code needs is opened from its file the way
// the runtime opens it on its own: mapped, not copied into the heap. The runtime keeps the image
// it opened under the path and hands it out again when that assembly is loaded.
MonoImage* OpenImage(const MappedFile& file, const std::string& absolute, bool listed, MonoImageOpenStatus& status)
{
    if (!listed)
        return mono_image_open_full(absolute.c_str(), &status, false);
    return mono_image_open_from_data_with_name(static_cast<char*>(const_cast<void*>(file.Data())), (uint32_t)file.Size(),
                                               true, &status, false, absolute.c_str());
}
}

std::string AssemblyFileFault(const MappedFile& file, const std::string& absolute)
{
    if (!file.Fault().empty())
        return " " + file.Fault();
    if (file.IsEmpty())
        return " is empty";
    if (file.Data() == nullptr)
        return IsFileCreated(absolute) ? " cannot be read" : " is missing";
    std::string problem;
    if (!CheckAssemblyBytes(file.Data(), file.Size(), problem))
        return " is damaged: " + problem;
    return "";
}

AssemblyAdmission::AssemblyAdmission(const std::vector<std::string>& searchFolders, bool aheadOfTimeOnly)
    : m_SearchFolders(searchFolders), m_AheadOfTimeOnly(aheadOfTimeOnly)
{
}

AssemblyAdmission::~AssemblyAdmission()
{
    for (const std::unique_ptr<Candidate>& candidate : m_Candidates)
        if (candidate->image)
            mono_image_close(candidate->image);
}

std::vector<AdmittedAssembly> AssemblyAdmission::Admit(const std::vector<ListedAssembly>& listed)
{
    std::vector<Candidate*> candidates;
    for (const ListedAssembly& assembly : listed)
    {
        if (m_ListedFolder.empty())
        {
            m_ListedFolder = DeleteLastPathNameComponent(assembly.absolute);
            m_ListedRelativeFolder = DeleteLastPathNameComponent(assembly.relative);
        }
        candidates.push_back(Open(assembly.relative, assembly.absolute, true));
    }
    if (m_AheadOfTimeOnly)
        for (Candidate* candidate : candidates)
            CheckCode(*candidate);
    // An assembly that is not listed is otherwise named only as refused by what needs it.
    for (const std::unique_ptr<Candidate>& candidate : m_Candidates)
        if (!candidate->listed && !candidate->refusal.empty())
            PrintToConsole("%s\n", candidate->refusal.c_str());

    std::vector<AdmittedAssembly> answers(candidates.size());
    for (size_t i = 0; i < candidates.size(); i++)
    {
        answers[i].refusal = candidates[i]->refusal;
        if (answers[i].refusal.empty())
        {
            answers[i].image = candidates[i]->image;
            candidates[i]->image = nullptr;
        }
    }
    return answers;
}

AssemblyAdmission::Candidate* AssemblyAdmission::Open(const std::string& relative, const std::string& absolute, bool listed)
{
    m_Candidates.push_back(std::make_unique<Candidate>());
    Candidate& c = *m_Candidates.back();
    c.relative = relative;
    c.absolute = absolute;
    c.listed = listed;
    MappedFile file(absolute);
    std::string fault = AssemblyFileFault(file, absolute);
    if (!fault.empty())
    {
        c.Refuse(c.Named() + fault);
        return &c;
    }
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    c.image = OpenImage(file, absolute, listed, status);
    if (c.image == nullptr)
    {
        c.Refuse(c.Named() + Format(" is not an assembly that the runtime can open (status %d)", (int)status));
        return &c;
    }
    c.name = mono_image_get_name(c.image);
    c.guid = mono_image_get_guid(c.image) ? mono_image_get_guid(c.image) : "";
    c.digest = DigestOfAssemblyBytes(file.Data(), file.Size());
    if (const AssemblyDigest* compiledFrom = FindRegisteredAotDigest(c.name.c_str()))
        c.differsFromCompiled = !(c.digest == *compiledFrom);
    return &c;
}

bool AssemblyAdmission::FindCode(Candidate& c, const void*& moduleInfo, void*& imageHandle, std::string& codeName)
{
    imageHandle = nullptr;
    moduleInfo = FindRegisteredAotModule(c.name.c_str());
    if (moduleInfo)
    {
        codeName = "The player's ahead-of-time module of '" + c.relative + "'";
        return true;
    }
    std::string image = c.absolute + ".so";
    if (!IsFileCreated(image))
    {
        PrintToConsole("The ahead-of-time module of the assembly '%s' is not in the player\n", c.relative.c_str());
        c.Refuse(c.Named() + " has no ahead-of-time module in the player");
        return false;
    }
    codeName = "The ahead-of-time image '" + c.relative + ".so'";
    std::string problem;
    moduleInfo = OpenAotImage(image, problem, imageHandle);
    if (moduleInfo == nullptr)
        c.Refuse(codeName + " is damaged: " + problem);
    return moduleInfo != nullptr;
}

void AssemblyAdmission::CheckCode(Candidate& c)
{
    // A cycle of references is checked once, from where it was entered.
    if (c.state != Candidate::kUnchecked)
        return;
    c.state = Candidate::kChecking;
    const void* moduleInfo = nullptr;
    void* imageHandle = nullptr;
    std::string codeName, problem;
    AotCodeIdentity identity;
    bool readable = c.refusal.empty() && FindCode(c, moduleInfo, imageHandle, codeName);
    if (readable && !ReadAotCodeIdentity(moduleInfo, identity, problem))
        c.Refuse(codeName + " cannot be used: " + problem);
    const bool fromImage = imageHandle != nullptr;
    // Only what is read from the image is needed: one the runtime never loads leaves the process.
    CloseAotImage(imageHandle);
    if (readable && c.refusal.empty())
    {
        if (!SameGuid(identity.compiledFrom.guid, c.guid))
            c.Refuse(codeName + " was compiled from another build of the assembly (" + identity.compiledFrom.guid +
                     ", the file is " + c.guid + ")");
        // Damage that keeps the metadata sound (a renamed member, a changed string or instruction)
        // keeps the build identity too, and the runtime fails on it inside the compiled code.
        else if (c.differsFromCompiled)
            c.Refuse(c.Named() + " is not the one the player's ahead-of-time module was compiled from (its content differs)");
        else if (fromImage)
            c.Refuse(CompiledImageFault(c));
        for (const AotCodeIdentity::Build& dependency : identity.compiledAgainst)
            CheckDependency(c, dependency.name, dependency.guid);
        for (const std::string& companion : RegisteredAotCompanions(c.name))
            CheckCompanion(c, companion);
    }
    c.state = Candidate::kChecked;
}

// An image the build made is compared with the build's record of it and of its assembly; any
// other with the record that orvex-aot-compile wrote beside it. Empty when the files match.
std::string AssemblyAdmission::CompiledImageFault(const Candidate& c) const
{
    const std::string image = c.absolute + ".so";
    const std::string imageNamed = "The ahead-of-time image '" + c.relative + ".so'";
    if (IsBuiltFile(image))
    {
        const std::string assemblyFault = BuiltFileFault(c.absolute);
        const std::string imageFault = BuiltFileFault(image);
        if (!assemblyFault.empty())
            return c.Named() + assemblyFault;
        return imageFault.empty() ? imageFault : imageNamed + imageFault;
    }
    const std::string recordNamed = "'" + AotImageRecordPath(c.relative + ".so") + "'";
    MappedFile file(AotImageRecordPath(image));
    AotImageRecord record;
    std::string problem;
    if (!file.Exists())
        return imageNamed + " has no record of the assembly it was compiled from (" + recordNamed +
               " is missing: orvex-aot-compile compiles an assembly and writes it)";
    if (!ParseAotImageRecord(file.Data(), file.Size(), record, problem))
        return "The record " + recordNamed + " cannot be used: " + problem;
    if (!(record.assembly == c.digest))
        return c.Named() + " is not the one its ahead-of-time image was compiled from (its content differs)";
    AssemblyDigest imageDigest;
    if (!DigestOfFile(image, imageDigest) || !(record.image == imageDigest))
        return imageNamed + " is not the one that was compiled (its content differs from " + recordNamed + ")";
    return "";
}

void AssemblyAdmission::CheckDependency(Candidate& c, const std::string& name, const std::string& guid)
{
    if (!c.refusal.empty())
        return;
    std::string loadedGuid;
    if (LoadedAssemblyGuid(name, loadedGuid))
    {
        if (!SameGuid(loadedGuid, guid))
            c.Refuse(c.Named() + " was compiled against another build of the loaded assembly '" + name + "'");
        return;
    }
    Candidate* dependency = FindAssemblyNamed(name);
    if (dependency == nullptr)
    {
        c.Refuse(c.Named() + " needs '" + AppendPathName(m_ListedRelativeFolder, name + ".dll") + "', which is missing");
        return;
    }
    CheckCode(*dependency);
    if (!dependency->refusal.empty())
        c.Refuse(c.Named() + " needs '" + dependency->relative + "', which is refused");
    else if (!SameGuid(dependency->guid, guid))
        c.Refuse(c.Named() + " needs '" + dependency->relative +
                 "', which is another build than the one its ahead-of-time code was compiled against");
}

// A companion that is absent leaves its user to do without it; one that is there must pass,
// as the runtime ends the process when it loads one that does not.
void AssemblyAdmission::CheckCompanion(Candidate& c, const std::string& name)
{
    if (!c.refusal.empty())
        return;
    Candidate* companion = FindAssemblyNamed(name);
    if (companion == nullptr)
        return;
    CheckCode(*companion);
    if (!companion->refusal.empty())
        c.Refuse(c.Named() + " loads '" + companion->relative + "', which is refused");
}

AssemblyAdmission::Candidate* AssemblyAdmission::FindAssemblyNamed(const std::string& name)
{
    std::string file = name + ".dll";
    for (const std::unique_ptr<Candidate>& candidate : m_Candidates)
        if (candidate->name == name || (candidate->name.empty() && GetLastPathNameComponent(candidate->absolute) == file))
            return candidate.get();
    if (!m_ListedFolder.empty() && IsFileCreated(AppendPathName(m_ListedFolder, file)))
        return Open(AppendPathName(m_ListedRelativeFolder, file), AppendPathName(m_ListedFolder, file), false);
    for (const std::string& folder : m_SearchFolders)
        if (IsFileCreated(AppendPathName(folder, file)))
            return Open(AppendPathName(folder, file), AppendPathName(folder, file), false);
    return nullptr;
}
