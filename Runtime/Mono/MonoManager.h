#pragma once
// The embedded managed runtime: its start and shut-down, the script assemblies
// loaded into it, the common class table and calls of managed methods.

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"

bool InitializeMonoRuntime(const std::vector<std::string>& monoPaths, const std::string& configDirectory);
void ShutdownManagedRuntime();
void InstallRuntimeHooks();
bool AssemblyLoadHook(const char* path);
const std::vector<std::string>& GetMonoPaths();

// Installed before InitializeMonoRuntime returns: the internal calls of the managed API.
typedef void (*ExportBindingsRegistration)();
void SetExportBindingsRegistration(ExportBindingsRegistration registration);

// Raisers: they unwind into the managed caller and never return.
[[noreturn]] void RaiseNullExceptionObject();
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSystemException(const char* className, const char* format, va_list args);
[[noreturn]] void RaiseMonoException(const char* nameSpace, const char* className, const char* format, va_list args);
[[noreturn]] void RaiseOrvexException(const char* format, ...) __attribute__((format(printf, 1, 2)));

enum { kExceptionMessageBufferSize = 5120 };
// Formats a raiser's message, cut to the buffer.
void FormatExceptionMessage(char (&buffer)[kExceptionMessageBufferSize], const char* format, va_list args);

class MonoManager : public ScriptingManager
{
    REGISTER_DERIVED_CLASS(MonoManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(MonoManager)
public:
    enum { kEngineAssembly = 0, kEditorAssembly = 1, kFirstScriptAssembly = 2 };
    enum ReloadResult { kReloadSucceeded = 0, kReloadSomeAssemblyFailed = 1, kReloadNoEngineAssembly = 2 };
    typedef unsigned AssemblyMask;

    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    // Loads the listed assemblies whose mask bit is set and fills the tables.
    ReloadResult ReloadAssembly(AssemblyMask mask);
    void AwakeFromLoad(int awakeMode) override;

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    std::string GetAssemblyPath(int index) const;
    AssemblyMask GetAvailableAssemblyMask() const;

    // Why the last reload left assemblies of the list out, one line each, before the runtime
    // saw any: a file missing, empty or damaged, no ahead-of-time code or code of another
    // build (in ahead-of-time mode the runtime would end the process on them).
    const std::vector<std::string>& GetRefusedAssemblies() const { return m_RefusedAssemblies; }

    MonoImage* GetEngineImage() const;
    MonoImage* GetScriptImage(int index) const;
    int GetScriptImageCount() const { return (int)m_ScriptImages.size(); }
    int GetAssemblyIndexFromImage(MonoImage* image) const;

    MonoClass* GetMonoClass(const char* className, const char* nameSpace, const char* assemblyName) const;
    MonoClass* FindClassInLoadedAssemblies(const char* className, const char* nameSpace) const;
    MonoMethod* GetEngineClassMethod(const char* className, const char* methodName) const;
    MonoMethod* GetRequiredEngineMethod(const char* className, const char* methodName) const;
    MonoClass* GetBuiltinEngineClass(const char* className, bool optional = false) const;
    virtual MonoObject* CreateManagedObject(MonoClass* klass) const;

    void RebuildClassIDToScriptingClass() override;
    virtual void RebuildCoreManagedClassTable();
    void CreateInGameWindowsIDListHandle();
    const CoreManagedClassTable& GetCommonClasses() const { return m_CommonClasses; }
    MonoVTable* GetVTableForClassID(int classID) const;

    MonoScript* FindScriptByClassName(const char* className);
    MonoScript* FindScriptByClass(MonoClass* klass);

private:
    void LoadAssemblies(AssemblyMask mask);
    void ClearCommonClasses();
    void DropManagedWrappers();
    template<class Matches>
    MonoScript* FindScript(Matches matches);

    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoImage*> m_ScriptImages;
    std::vector<std::string> m_RefusedAssemblies;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    CoreManagedClassTable m_CommonClasses;
};

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

// A new managed object of the class bound to the class ID, no constructor run; null
// when no managed class is bound.
MonoObject* InstantiateScriptingWrapperForClassID(int classID);

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

MonoMethod* FindEngineMethod(const char* className, const char* methodName);

MonoObject* CallMonoMethod(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument, int contextInstanceID);
MonoObject* CallMonoMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, int contextInstanceID);
MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments, MonoException** exceptionOut = nullptr);
MonoObject* CallStaticMonoMethodByName(MonoClass* klass, const char* methodName, void** arguments, MonoException** exceptionOut = nullptr);
MonoObject* CallStaticMonoMethodInEngineClass(const char* className, const char* methodName, void** arguments, MonoException** exceptionOut = nullptr);
// Hands a camera's culling mask to the managed terrains' culling entry, when managed code provides one.
void CullManagedTerrains(int cullingMask);
