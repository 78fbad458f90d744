// Start and shut-down of the embedded runtime, its hooks and the exception raisers.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/ScriptingHandles.h"
#include "Runtime/Mono/AotModules.h"
#include "Runtime/Mono/AssemblyAdmission.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoThreadAttach.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MappedFile.h"
#include "Runtime/Utilities/RegularFile.h"

#if ORVEX_SANITIZE
#include <sanitizer/asan_interface.h>
#endif

namespace
{
std::vector<std::string> gMonoPaths;
ExportBindingsRegistration gExportBindingsRegistration = nullptr;
MonoDomain* gRootDomain = nullptr;

uint32_t NewPinnedHandle(ScriptingObjectPtr wrapper)
{
    return mono_gchandle_new(wrapper, true);
}

uint32_t NewWeakHandle(ScriptingObjectPtr wrapper)
{
    return mono_gchandle_new_weakref(wrapper, true);
}

void ClearNativeObject(ScriptingObjectPtr wrapper)
{
    AsWrapper(wrapper)->cachedPtr = nullptr;
}

const ScriptingHandleFunctions kMonoHandleFunctions = {
    NewPinnedHandle, NewWeakHandle, mono_gchandle_get_target, mono_gchandle_free, ClearNativeObject,
};

std::string JoinPaths(const std::vector<std::string>& paths)
{
    std::string joined;
    for (size_t i = 0; i < paths.size(); i++)
    {
        if (i != 0)
            joined += ':';
        joined += paths[i];
    }
    return joined;
}

std::string ResolvedPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    const std::string answer = resolved ? resolved : path;
    free(resolved);
    return answer;
}

// Running ahead-of-time code only, the runtime loads the core library's code from the image
// beside it as it starts (beside the file a link names), and ends the process when that image
// is missing, cut or another's.
bool HasCoreLibraryCode(const std::string& core)
{
    if (!HasRegisteredAotModules() || IsAotModuleRegistered("mscorlib"))
        return true;
    const std::string image = ResolvedPath(core) + ".so";
    std::string problem;
    void* handle = nullptr;
    AotCodeIdentity identity;
    const void* moduleInfo = OpenAotImage(image, problem, handle);
    bool usable = moduleInfo && ReadAotCodeIdentity(moduleInfo, identity, problem);
    CloseAotImage(handle);
    if (usable && identity.compiledFrom.name != "mscorlib")
    {
        problem = "it holds the code of '" + identity.compiledFrom.name + "'";
        usable = false;
    }
    if (!usable)
        PrintToConsole("The ahead-of-time image '%s' of the core library cannot be used: %s\n", image.c_str(), problem.c_str());
    return usable;
}

// The runtime ends the process when it cannot find or read its core library, instead
// of failing the root domain's creation: look for it first and check it.
bool HasCoreLibrary(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
    {
        const std::string core = path + "/mscorlib.dll";
        if (!IsFileCreated(core))
            continue;
        const std::string fault = AssemblyFileFault(MappedFile(core), core);
        if (!fault.empty())
            PrintToConsole("The assembly '%s'%s\n", core.c_str(), fault.c_str());
        return fault.empty() && HasCoreLibraryCode(core);
    }
    if (paths.empty())
        return true;   // no folders given: the runtime's installed libraries
    PrintToConsole("The assembly '%s/mscorlib.dll' is missing\n", paths.front().c_str());
    return false;
}

// The runtime loads a class library and its image when code first needs it, at any time of the
// run, and fails inside the compiled code on damage that keeps their structure sound: every file
// the build recorded is compared with it before the runtime starts.
bool HasBuiltClassLibraries(const std::vector<std::string>& paths)
{
    bool sound = true;
    for (const std::string& path : paths)
        for (const std::string& name : RegisteredBuiltFiles())
        {
            const std::string file = path + "/" + name;
            if (!IsFileCreated(file))
                continue;
            const bool image = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
            // A cut or empty assembly is named as such.
            std::string fault = image ? std::string() : AssemblyFileFault(MappedFile(file), file);
            if (fault.empty())
                fault = BuiltFileFault(file);
            if (fault.empty())
                continue;
            PrintToConsole("The %s '%s'%s\n", image ? "ahead-of-time image" : "assembly", file.c_str(), fault.c_str());
            sound = false;
        }
    return sound;
}

// Folders below the configuration's that are looked into; deeper ones (or a cycle of links)
// are not the runtime's.
const int kDeepestConfigurationFolder = 8;

// The runtime opens files of its folders by names of its own choosing (the images and
// configuration files beside the assemblies, its configuration, its policies) with a plain
// open, which a named pipe holds for ever: what is there must be regular files or folders.
bool HoldsOnlyRegularFiles(const std::string& folder, int deeper)
{
    std::set<std::string> entries;
    GetFolderContentsAtPath(folder, entries);
    bool regular = true;
    for (const std::string& entry : entries)
    {
        if (IsDirectoryCreated(entry))
        {
            regular = (deeper <= 0 || HoldsOnlyRegularFiles(entry, deeper - 1)) && regular;
            continue;
        }
        const std::string fault = NonRegularFileFault(entry);
        if (!fault.empty())
            PrintToConsole("The file '%s' %s\n", entry.c_str(), fault.c_str());
        regular = fault.empty() && regular;
    }
    return regular;
}

bool RuntimeFilesAreRegular(const std::vector<std::string>& paths, const std::string& configDirectory)
{
    bool regular = true;
    for (const std::string& path : paths)
        regular = HoldsOnlyRegularFiles(path, 0) && regular;
    if (!configDirectory.empty())
        regular = HoldsOnlyRegularFiles(configDirectory + "/mono", kDeepestConfigurationFolder) && regular;
    return regular;
}

// The runtime stops the world for a collection by the policy that it reads from
// the environment as it initialises. Its default (and "coop") wait for every
// attached thread to reach a safe point, which a thread running or blocked in
// engine code never does; signalling the threads stops them wherever they are.
// The user's environment must not choose otherwise.
void ChooseThreadSuspendPolicy()
{
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
}

std::string DirectoryOf(const char* path)
{
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}
}

void SetExportBindingsRegistration(ExportBindingsRegistration registration)
{
    gExportBindingsRegistration = registration;
}

const std::vector<std::string>& GetMonoPaths()
{
    return gMonoPaths;
}

bool InitializeMonoRuntime(const std::vector<std::string>& monoPaths, const std::string& configDirectory)
{
    for (size_t i = 0; i < monoPaths.size(); i++)
        PrintToConsole("Mono path[%d] = '%s'\n", (int)i, monoPaths[i].c_str());
    if (!RuntimeFilesAreRegular(monoPaths, configDirectory) || !HasCoreLibrary(monoPaths) || !HasBuiltClassLibraries(monoPaths))
        return false;

    ChooseThreadSuspendPolicy();
    mono_set_dirs(monoPaths.empty() ? nullptr : monoPaths[0].c_str(), configDirectory.c_str());
    // The configuration folder maps the class libraries' native helpers.
    mono_config_parse(nullptr);
    std::string joined = JoinPaths(monoPaths);
    mono_set_assemblies_path(joined.c_str());
    gMonoPaths = monoPaths;

    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));

    // Only the 4.x profile ships here: the runtime warns and uses v4.0.30319.
    gRootDomain = mono_jit_init_version("Orvex Root Domain", "v2.0.50727");
    if (gRootDomain == nullptr)
        return false;

    mono_thread_set_main(mono_thread_current());
    InstallCollectorSafeWaits();
    SetScriptingHandleFunctions(&kMonoHandleFunctions);
    // The legacy unhandled-exception policy cannot be chosen on this runtime; an
    // exception escaping a runtime thread is reported by the runtime itself.

    if (gExportBindingsRegistration)
        gExportBindingsRegistration();
    return true;
}

void ShutdownManagedRuntime()
{
    SetLogMessagePreprocessor(nullptr);
    if (gRootDomain == nullptr)
        return;
    // The thread-pool clean-up and the suspension of other managed threads are
    // done by the runtime's own clean-up here; it exports no separate calls.
    SetScriptingHandleFunctions(nullptr);
    RemoveCollectorSafeWaits();
    mono_runtime_set_shutting_down();
    mono_jit_cleanup(gRootDomain);
    gRootDomain = nullptr;
}

bool AssemblyLoadHook(const char* path)
{
    std::string directory = DirectoryOf(path);
    bool platform = false;
    for (const std::string& monoPath : gMonoPaths)
        if (directory == monoPath)
            platform = true;
    if (platform)
        PrintToConsole("Platform assembly: %s (this message is harmless)\n", path);
    else
        PrintToConsole("Non platform assembly: %s (this message is harmless)\n", path);
    return platform;
}

void InstallRuntimeHooks()
{
    // The runtime of this host has neither the platform-assembly query nor the
    // security checks that the hook and the switch were for; nothing to install.
}

void FormatExceptionMessage(char (&buffer)[kExceptionMessageBufferSize], const char* format, va_list args)
{
    vsnprintf(buffer, sizeof(buffer), format, args);
}

// The runtime unwinds into the managed caller without returning through the native
// frames: the address sanitizer must forget their stack shadow first, as for longjmp.
static void RaiseIntoManagedCaller(MonoException* exception)
{
#if ORVEX_SANITIZE
    __asan_handle_no_return();
#endif
    mono_raise_exception(exception);
}

// Nothing with a destructor may live in a raiser's frame: the unwinding into the
// managed caller does not run destructors.
void RaiseMonoException(const char* nameSpace, const char* className, const char* format, va_list args)
{
    char message[kExceptionMessageBufferSize];
    FormatExceptionMessage(message, format, args);
    MonoException* exception = mono_exception_from_name_msg(mono_get_corlib(), nameSpace, className, message);
    RaiseIntoManagedCaller(exception);
    __builtin_unreachable();
}

void RaiseSystemException(const char* className, const char* format, va_list args)
{
    RaiseMonoException("System", className, format, args);
}

void RaiseNullExceptionObject()
{
    MonoException* exception = mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", "");
    RaiseIntoManagedCaller(exception);
    __builtin_unreachable();
}

#define ORVEX_RAISE_SYSTEM(className)            \
    va_list args;                                \
    va_start(args, format);                      \
    RaiseSystemException(className, format, args)

void RaiseNullException(const char* format, ...)
{
    ORVEX_RAISE_SYSTEM("NullReferenceException");
}

void RaiseOutOfRangeException(const char* format, ...)
{
    ORVEX_RAISE_SYSTEM("IndexOutOfRangeException");
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseMonoException("System.Security", "SecurityException", format, args);
}

void RaiseOrvexException(const char* format, ...)
{
    char message[kExceptionMessageBufferSize];
    va_list args;
    va_start(args, format);
    FormatExceptionMessage(message, format, args);
    va_end(args);
    MonoImage* image = GetMonoManagerPtr() ? GetMonoManagerPtr()->GetEngineImage() : nullptr;
    MonoException* exception = image
        ? mono_exception_from_name_msg(image, "OrvexEngine", "OrvexException", message)
        : mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", message);
    RaiseIntoManagedCaller(exception);
    __builtin_unreachable();
}
