// Bindings of OrvexEngine.Application.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include <cstdlib>

#include "Platform/SystemInfo/SystemInfo.h"
#include "PlatformDependent/iPhonePlayer/iPhoneOpenURL.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Version.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Given to the log calls in this group of bindings where a source file name is expected, next to
// line numbers written as plain literals, so the entries they log keep the same origin when code
// here moves.
const char kApplicationSourceFile[] = "OrvexEngineApplication";
// Start value of gRuntimePlatformAnswer: get_platform returns 8 until SetRuntimePlatformAnswer
// stores something else.
const int kRuntimePlatformOfThisDevice = 8;

// Shared by level loading and user authorization, the two bindings here that hand a running native
// operation to a script. The script gets a managed object standing for the operation.
MonoObject* NewManagedAsyncOperation(AsyncOperation* operation)
{
    // The class table can be null. In that case a null class is passed on and the table is not
    // dereferenced.
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    return AsyncOperationToManaged(operation, classes ? classes->asyncOperation : nullptr);
}

// Asks the input manager to quit and returns to the script; nothing in this function ends the
// process itself.
void Application_Quit()
{
    // Without an input manager the request is dropped silently, and the script gets no error.
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
}

// Counterpart of Application_Quit. It must reach the same input manager, since that is where the
// quit request was made.
void Application_CancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->CancelQuitApplication();
}

int Application_get_loadedLevel() { return GetLoadedLevelIndex(); }
MonoString* Application_get_loadedLevelName() { return CppStringToMonoString(GetLoadedLevelName()); }

// Works in two steps: GetLevelFileNames turns the name and index into file paths and a level
// index, then the load is started with those results. The script receives the operation object and
// can follow the load through it.
MonoObject* Application_LoadLevelAsync(MonoString* levelName, int index, MonoBoolean additive, MonoBoolean mustCompleteNextFrame)
{
    std::string levelPath, sharedAssetsPath;
    // Filled in by GetLevelFileNames. The load below uses this resolved index and not the index
    // argument, which may not describe the level when the script chose it by name.
    int levelIndex = -1;
    // An unresolved level starts no load. The script sees null in place of an operation, so a
    // caller has to check before using the result.
    if (!GetLevelFileNames(ScriptingStringToCpp(levelName), index, levelPath, sharedAssetsPath, levelIndex))
        return nullptr;
    // Additive is the sole flag that picks the mode; mustCompleteNextFrame travels separately and
    // can be combined with either mode.
    int mode = additive ? PreloadLevelOperation::kLoadLevelAdditive : PreloadLevelOperation::kLoadLevel;
    return NewManagedAsyncOperation(LoadLevelAsyncOperation(levelPath, sharedAssetsPath, levelIndex, mode, mustCompleteNextFrame));
}

MonoBoolean Application_get_isLoadingLevel() { return ToMonoBool(IsLoadingLevel()); }
int Application_get_levelCount() { return GetLevelCount(); }

// Valid indices run from 0 to the level count minus 1. With 3 levels, 0 and 2 pass while -1 and 3
// fail; with no levels every index fails. Both the stream progress and the can-be-loaded queries
// by index rely on this test, so they agree.
bool IsLevelIndexInBuild(int index) { return index >= 0 && index < GetLevelCount(); }

// The name is not looked at, so an unknown level also reports 1. The variant that takes an index
// does tell unknown levels apart.
float Application_GetStreamProgressForLevelByName(MonoString*) { return 1.0f; }
// There is no partial progress: a level in the build counts as fully streamed and an index outside
// it as not streamed at all. With 3 levels, index 2 gives 1.0 and index 3 gives 0.0.
float Application_GetStreamProgressForLevel(int index) { return IsLevelIndexInBuild(index) ? 1.0f : 0.0f; }
int Application_get_streamedBytes() { return 0; }

// Accepts a level from either of two sources, the build's own list first and the streamed levels
// second. The query by index knows only the build's list, so a streamed level can be found by name
// alone.
MonoBoolean Application_CanStreamedLevelBeLoadedByName(MonoString* levelName)
{
    std::string name = ScriptingStringToCpp(levelName);
    BuildSettings* build = GetBuildSettingsPtr();
    // -1 means the name is not in the build. Index 0 is a valid hit, so the comparison has to be
    // against -1 and not a test for nonzero.
    if (build && build->GetLevelIndexByName(name) != -1)
        return 1;
    // Also reached when there are no build settings, so a missing BuildSettings object does not
    // hide streamed levels.
    return ToMonoBool(IsStreamedLevelAvailable(name));
}

// Tests the index against the build's level count and loads nothing.
MonoBoolean Application_CanStreamedLevelBeLoaded(int index) { return ToMonoBool(IsLevelIndexInBuild(index)); }
MonoBoolean Application_get_isPlaying() { return ToMonoBool(IsGamePlaying()); }
// Constant for this player, as is the web player answer below; neither depends on
// gRuntimePlatformAnswer, so changing the platform answer leaves both at false.
MonoBoolean Application_get_isEditor() { return 0; }
MonoBoolean Application_get_isWebPlayer() { return 0; }
// The player always answers this device; tests ask for another platform through the seam.
int gRuntimePlatformAnswer = kRuntimePlatformOfThisDevice;
// Reads the variable on each call, so a new answer takes effect at the next query.
int Application_get_platform() { return gRuntimePlatformAnswer; }

void Application_CaptureScreenshot(MonoString* fileName, int sizeFactor)
{
    // Files a request with the name and size factor; any result must be looked for later and not
    // assumed to exist when this call returns.
    RequestScreenshot(ScriptingStringToCpp(fileName), sizeFactor);
}

MonoBoolean Application_get_runInBackground() { return ToMonoBool(GetRunInBackground()); }
void Application_set_runInBackground(MonoBoolean value) { SetRunInBackground(value); }

void Application_DontDestroyOnLoad(MonoObject* target)
{
    // A wrapper that yields no native object is ignored without an exception, unlike the bindings
    // that resolve their object with an OrRaise helper.
    if (Object* object = ScriptingWrapperToObject(target))
        DontDestroyOnLoad(object);
}

MonoString* Application_get_dataPath() { return CppStringToMonoString(GetDataFolder()); }
MonoString* Application_get_streamingAssetsPath() { return CppStringToMonoString(GetStreamingAssetsFolder()); }
MonoString* Application_get_persistentDataPath() { return CppStringToMonoString(GetPersistentDataFolder()); }
MonoString* Application_get_temporaryCachePath() { return CppStringToMonoString(GetTemporaryCacheFolder()); }

// Reads a value kept in the player settings. Scripts get a string object even when the settings do
// not exist.
MonoString* Application_get_srcValue()
{
    // The IfExists lookup may give null, which is why the field is read behind a check.
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return CppStringToMonoString(settings ? settings->srcValue : std::string());
}

// Follows the same pattern as get_srcValue: settings that do not exist give an empty string and no
// error.
MonoString* Application_get_absoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return CppStringToMonoString(settings ? settings->absoluteURL : std::string());
}

void Application_Internal_ExternalCall(MonoString* script)
{
    // The call is only written to the log; no script is run. The text is passed as an argument to
    // a fixed format, so a percent sign inside it is printed as it stands and not read as a format
    // directive.
    WriteLogEntryStr(Format("External Call: %s", ScriptingStringToCpp(script).c_str()), 0, kApplicationSourceFile, 200, kLog, 0, 0);
}

MonoString* Application_get_orvexVersion() { return MonoStringNew(kOrvexVersion); }

// Gives the version stored in the build settings as a number, whereas get_orvexVersion gives the
// version string compiled into this player. The two can differ.
int Application_GetBuildOrvexVersion()
{
    BuildSettings* build = GetBuildSettingsPtr();
    // 0 stands for no build settings.
    return build ? (int)GetNumericVersion(build->m_Version) : 0;
}

// Converts with the same GetNumericVersion as GetBuildOrvexVersion, so a script can compare a
// version string of its own with the build's number.
int Application_GetNumericOrvexVersion(MonoString* version) { return (int)GetNumericVersion(ScriptingStringToCpp(version)); }
MonoBoolean Application_get_webSecurityEnabled() { return 0; }
MonoString* Application_get_webSecurityHostUrl() { return MonoStringNew(""); }
void Application_OpenURL(MonoString* url) { iPhoneOpenURL(ScriptingStringToCpp(url)); }

// Causes a deliberate failure chosen by mode: 0 and 2 abort, 1 logs a fatal error, and other
// values do nothing.
void Application_CommitSuicide(int mode)
{
    // std::abort does not return and runs neither destructors nor atexit handlers, so unsaved
    // state is lost.
    if (mode == 0 || mode == 2)
        std::abort();
    // What follows depends on how WriteLogEntry treats kMemoryError; this function itself simply
    // returns after it.
    if (mode == 1)
        WriteLogEntry("Intentionally caused fatal error", 0, kApplicationSourceFile, 397, kMemoryError, 0, 0);
}

int Application_get_targetFrameRate() { return GetTargetFrameRate(); }
void Application_set_targetFrameRate(int rate) { SetTargetFrameRate(rate); }
int Application_get_systemLanguage() { return GetSystemLanguage(); }

// Engine messages to the script's handler. A thread that is not attached to the
// managed runtime has no domain: its messages are not forwarded.
void ForwardLogToScripts(const std::string& message, const std::string& stackTrace, LogType type)
{
    // This test comes first because creating managed strings and invoking a managed method both
    // need a current domain.
    if (GetMonoManagerPtr() == nullptr || mono_domain_get() == nullptr)
        return;
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    // The callback method is looked up in the class table; if either is absent the message is
    // dropped here, without logging, since a log entry from inside the log callback could lead
    // back into it.
    if (classes == nullptr || classes->callLogCallback == nullptr)
        return;
    // Copied to an int because the invoke call needs the address of a value of the size the
    // managed parameter has.
    int logType = type;
    // mono_runtime_invoke takes reference arguments as the object pointer itself and value types
    // as a pointer to the value. Hence the strings go in directly and the log type by address; the
    // order must match the managed method's parameters.
    void* arguments[] = { MonoStringNew(message.c_str()), MonoStringNew(stackTrace.c_str()), &logType };
    MonoObject* exception = nullptr;
    // The null second argument means a static method. Passing the exception slot makes Mono hand
    // back an exception thrown by the script's handler, which would otherwise not be caught here.
    mono_runtime_invoke(classes->callLogCallback, nullptr, arguments, &exception);
    // A failing handler is reported and then forgotten, so it does not disturb the code that
    // logged the message.
    if (exception)
        LogMonoException(reinterpret_cast<MonoException*>(exception));
}

// Turns forwarding on or off. The script's handler itself is not passed in; ForwardLogToScripts
// finds the managed entry point at each message.
void Application_SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    // A null callback ends the forwarding. The threaded flag is passed along in both cases.
    SetLogCallback(defined ? ForwardLogToScripts : nullptr, threaded);
}

int Application_get_backgroundLoadingPriority() { return GetBackgroundLoadingPriority(); }
void Application_set_backgroundLoadingPriority(int priority) { SetBackgroundLoadingPriority(priority); }
int Application_get_internetReachability() { return GetInternetReachability(); }

// Starts a request for the given kinds and returns its operation at once. The answer arrives
// separately through ReplyToUserAuthorizationRequest, and HasUserAuthorization tells what was
// granted.
MonoObject* Application_RequestUserAuthorization(int kinds)
{
    return NewManagedAsyncOperation(GetUserAuthorizationManager().RequestUserAuthorization(kinds));
}

MonoBoolean Application_HasUserAuthorization(int kinds) { return ToMonoBool(GetUserAuthorizationManager().HasUserAuthorization(kinds)); }

// Carries no request identifier, so the reply applies to whatever request the manager currently
// holds; GetUserAuthorizationRequestMode_Internal reads the kinds it asks for.
void Application_ReplyToUserAuthorizationRequest(MonoBoolean accepted, MonoBoolean remember)
{
    GetUserAuthorizationManager().ReplyToRequest(accepted, remember);
}

int Application_GetUserAuthorizationRequestMode_Internal() { return GetUserAuthorizationManager().GetRequestedKinds(); }
}

// The functions above have internal linkage, so the pointers handed over here are how managed code
// gets to them. Each string has to match the managed class and method name, and each function's
// parameters have to match the managed declaration. A new binding needs a line here as well as its
// function.
void RegisterOrvexEngineApplicationBindings()
{
    RegisterBindingFunction("OrvexEngine.Application::Quit", Application_Quit);
    RegisterBindingFunction("OrvexEngine.Application::CancelQuit", Application_CancelQuit);
    RegisterBindingFunction("OrvexEngine.Application::get_loadedLevel", Application_get_loadedLevel);
    RegisterBindingFunction("OrvexEngine.Application::get_loadedLevelName", Application_get_loadedLevelName);
    RegisterBindingFunction("OrvexEngine.Application::LoadLevelAsync", Application_LoadLevelAsync);
    RegisterBindingFunction("OrvexEngine.Application::get_isLoadingLevel", Application_get_isLoadingLevel);
    RegisterBindingFunction("OrvexEngine.Application::get_levelCount", Application_get_levelCount);
    RegisterBindingFunction("OrvexEngine.Application::GetStreamProgressForLevelByName", Application_GetStreamProgressForLevelByName);
    RegisterBindingFunction("OrvexEngine.Application::GetStreamProgressForLevel", Application_GetStreamProgressForLevel);
    RegisterBindingFunction("OrvexEngine.Application::get_streamedBytes", Application_get_streamedBytes);
    RegisterBindingFunction("OrvexEngine.Application::CanStreamedLevelBeLoadedByName", Application_CanStreamedLevelBeLoadedByName);
    RegisterBindingFunction("OrvexEngine.Application::CanStreamedLevelBeLoaded", Application_CanStreamedLevelBeLoaded);
    RegisterBindingFunction("OrvexEngine.Application::get_isPlaying", Application_get_isPlaying);
    RegisterBindingFunction("OrvexEngine.Application::get_isEditor", Application_get_isEditor);
    RegisterBindingFunction("OrvexEngine.Application::get_isWebPlayer", Application_get_isWebPlayer);
    RegisterBindingFunction("OrvexEngine.Application::get_platform", Application_get_platform);
    RegisterBindingFunction("OrvexEngine.Application::CaptureScreenshot", Application_CaptureScreenshot);
    RegisterBindingFunction("OrvexEngine.Application::get_runInBackground", Application_get_runInBackground);
    RegisterBindingFunction("OrvexEngine.Application::set_runInBackground", Application_set_runInBackground);
    RegisterBindingFunction("OrvexEngine.Application::DontDestroyOnLoad", Application_DontDestroyOnLoad);
    RegisterBindingFunction("OrvexEngine.Application::get_dataPath", Application_get_dataPath);
    RegisterBindingFunction("OrvexEngine.Application::get_streamingAssetsPath", Application_get_streamingAssetsPath);
    RegisterBindingFunction("OrvexEngine.Application::get_persistentDataPath", Application_get_persistentDataPath);
    RegisterBindingFunction("OrvexEngine.Application::get_temporaryCachePath", Application_get_temporaryCachePath);
    RegisterBindingFunction("OrvexEngine.Application::get_srcValue", Application_get_srcValue);
    RegisterBindingFunction("OrvexEngine.Application::get_absoluteURL", Application_get_absoluteURL);
    RegisterBindingFunction("OrvexEngine.Application::Internal_ExternalCall", Application_Internal_ExternalCall);
    RegisterBindingFunction("OrvexEngine.Application::get_orvexVersion", Application_get_orvexVersion);
    RegisterBindingFunction("OrvexEngine.Application::GetBuildOrvexVersion", Application_GetBuildOrvexVersion);
    RegisterBindingFunction("OrvexEngine.Application::GetNumericOrvexVersion", Application_GetNumericOrvexVersion);
    RegisterBindingFunction("OrvexEngine.Application::get_webSecurityEnabled", Application_get_webSecurityEnabled);
    RegisterBindingFunction("OrvexEngine.Application::get_webSecurityHostUrl", Application_get_webSecurityHostUrl);
    RegisterBindingFunction("OrvexEngine.Application::OpenURL", Application_OpenURL);
    RegisterBindingFunction("OrvexEngine.Application::CommitSuicide", Application_CommitSuicide);
    RegisterBindingFunction("OrvexEngine.Application::get_targetFrameRate", Application_get_targetFrameRate);
    RegisterBindingFunction("OrvexEngine.Application::set_targetFrameRate", Application_set_targetFrameRate);
    RegisterBindingFunction("OrvexEngine.Application::get_systemLanguage", Application_get_systemLanguage);
    RegisterBindingFunction("OrvexEngine.Application::SetLogCallbackDefined", Application_SetLogCallbackDefined);
    RegisterBindingFunction("OrvexEngine.Application::get_backgroundLoadingPriority", Application_get_backgroundLoadingPriority);
    RegisterBindingFunction("OrvexEngine.Application::set_backgroundLoadingPriority", Application_set_backgroundLoadingPriority);
    RegisterBindingFunction("OrvexEngine.Application::get_internetReachability", Application_get_internetReachability);
    RegisterBindingFunction("OrvexEngine.Application::RequestUserAuthorization", Application_RequestUserAuthorization);
    RegisterBindingFunction("OrvexEngine.Application::HasUserAuthorization", Application_HasUserAuthorization);
    RegisterBindingFunction("OrvexEngine.Application::ReplyToUserAuthorizationRequest", Application_ReplyToUserAuthorizationRequest);
    RegisterBindingFunction("OrvexEngine.Application::GetUserAuthorizationRequestMode_Internal", Application_GetUserAuthorizationRequestMode_Internal);
}

// Stands outside the unnamed namespace so that other source files can link to it. The value is
// kept until the next call, so a test that changes it has to put the former answer back itself.
void SetRuntimePlatformAnswer(int platform) { gRuntimePlatformAnswer = platform; }
