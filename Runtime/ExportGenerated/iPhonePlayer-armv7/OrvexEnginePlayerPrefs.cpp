// Bindings of OrvexEngine.PlayerPrefs.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Misc/PlayerPrefs.h"

namespace
{
// The store's own success result goes back to the script as a MonoBoolean, so a write it turns
// down shows as false; the binding itself raises nothing for it.
MonoBoolean PlayerPrefs_TrySetInt(MonoString* key, int value)
{
    return ToMonoBool(PlayerPrefs::SetInt(ScriptingStringToCpp(key), value));
}

MonoBoolean PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    return ToMonoBool(PlayerPrefs::SetFloat(ScriptingStringToCpp(key), value));
}

MonoBoolean PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    return ToMonoBool(PlayerPrefs::SetString(ScriptingStringToCpp(key), ScriptingStringToCpp(value)));
}

// There is no HasKey test here: the default travels down to the store, which picks the result. A
// result equal to defaultValue therefore doesn't tell a script whether the key exists;
// PlayerPrefs_HasKey does.
int PlayerPrefs_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringToCpp(key), defaultValue);
}

float PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ScriptingStringToCpp(key), defaultValue);
}

// The result is built from a C++ string in either case, so even when the default comes back it has
// passed through both conversions instead of being the managed object handed in.
MonoString* PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    return CppStringToMonoString(PlayerPrefs::GetString(ScriptingStringToCpp(key), ScriptingStringToCpp(defaultValue)));
}

MonoBoolean PlayerPrefs_HasKey(MonoString* key) { return ToMonoBool(PlayerPrefs::HasKey(ScriptingStringToCpp(key))); }
void PlayerPrefs_DeleteKey(MonoString* key) { PlayerPrefs::DeleteKey(ScriptingStringToCpp(key)); }
void PlayerPrefs_DeleteAll() { PlayerPrefs::DeleteAll(); }
// Scripts know this as Save, the engine as Sync.
void PlayerPrefs_Save() { PlayerPrefs::Sync(); }
}

void RegisterOrvexEnginePlayerPrefsBindings()
{
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::TrySetInt", PlayerPrefs_TrySetInt);
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::TrySetFloat", PlayerPrefs_TrySetFloat);
    // The doubled Set belongs to the registered name, which must agree with the managed
    // declaration; renaming the C++ function doesn't change it.
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::TrySetSetString", PlayerPrefs_TrySetSetString);
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::GetInt", PlayerPrefs_GetInt);
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::GetFloat", PlayerPrefs_GetFloat);
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::GetString", PlayerPrefs_GetString);
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::HasKey", PlayerPrefs_HasKey);
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::DeleteKey", PlayerPrefs_DeleteKey);
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::DeleteAll", PlayerPrefs_DeleteAll);
    RegisterBindingFunction("OrvexEngine.PlayerPrefs::Save", PlayerPrefs_Save);
}
