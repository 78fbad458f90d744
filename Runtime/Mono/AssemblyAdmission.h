#pragma once
// Which script assemblies may be handed to the managed runtime. All of them are checked
// before any is loaded: the file itself, and in ahead-of-time mode its compiled code (a
// module registered in the process, else the image X.dll.so beside X.dll, with the record of
// the files it was compiled from), the builds
// of the assemblies that code was compiled against and the companions it loads by name. The runtime ends the process on each
// of these faults; here each is refused with a line that names the file.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"

class MappedFile;

// What is wrong with an assembly's file, as the rest of a line after its name ("is empty",
// "is damaged: ..."); empty when the runtime may open it.
std::string AssemblyFileFault(const MappedFile& file, const std::string& absolute);

struct ListedAssembly
{
    std::string relative;   // as messages name it: "Managed/X.dll"
    std::string absolute;
};

struct AdmittedAssembly
{
    MonoImage* image = nullptr;   // opened, not loaded; null when refused
    std::string refusal;          // the line that says why; empty when admitted
};

class AssemblyAdmission
{
public:
    // aheadOfTimeOnly: the runtime generates no code, so every assembly needs compiled code.
    // Assemblies that the compiled code names and that are not listed are looked for in the
    // listed assemblies' folder, then in the search folders.
    AssemblyAdmission(const std::vector<std::string>& searchFolders, bool aheadOfTimeOnly);
    ~AssemblyAdmission();
    AssemblyAdmission(const AssemblyAdmission&) = delete;
    AssemblyAdmission& operator=(const AssemblyAdmission&) = delete;

    // One answer per listed assembly, in order. The caller owns the admitted images.
    std::vector<AdmittedAssembly> Admit(const std::vector<ListedAssembly>& listed);

private:
    struct Candidate;
    Candidate* Open(const std::string& relative, const std::string& absolute, bool listed);
    void CheckCode(Candidate& candidate);
    bool FindCode(Candidate& candidate, const void*& moduleInfo, void*& imageHandle, std::string& codeName);
    std::string CompiledImageFault(const Candidate& candidate) const;
    void CheckDependency(Candidate& candidate, const std::string& name, const std::string& guid);
    void CheckCompanion(Candidate& candidate, const std::string& name);
    Candidate* FindAssemblyNamed(const std::string& name);

    std::vector<std::string> m_SearchFolders;
    bool m_AheadOfTimeOnly;
    std::string m_ListedFolder, m_ListedRelativeFolder;
    std::vector<std::unique_ptr<Candidate>> m_Candidates;
};
