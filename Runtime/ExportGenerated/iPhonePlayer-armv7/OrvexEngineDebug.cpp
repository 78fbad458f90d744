// Bindings of OrvexEngine.Debug.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
enum
{
    kScriptLogMode = 0x4400,
    kScriptWarningMode = 0x4200,
    kScriptErrorMode = 0x4100
};

int ScriptLogMode(int level)
{
    if (level == 0)
        return kScriptLogMode;
    if (level == 1)
        return kScriptWarningMode;
    return kScriptErrorMode;
}

// Lines are not drawn in this player.
void Debug_INTERNAL_CALL_DrawLine(const Vector3f* start, const Vector3f* end, const float* color, float duration) {}
void Debug_Break() {}
void Debug_DebugBreak() {}

// The context keeps its instance ID in the entry even when its object is gone.
void Debug_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    int instanceID = context ? AsWrapper(context)->instanceID : 0;
    WriteLogEntryStr(ScriptingStringToCpp(message), 0, "OrvexEngineDebug", 43, ScriptLogMode(level), instanceID, 0);
}
}

void RegisterOrvexEngineDebugBindings()
{
    RegisterBindingFunction("OrvexEngine.Debug::INTERNAL_CALL_DrawLine", Debug_INTERNAL_CALL_DrawLine);
    RegisterBindingFunction("OrvexEngine.Debug::Break", Debug_Break);
    RegisterBindingFunction("OrvexEngine.Debug::DebugBreak", Debug_DebugBreak);
    RegisterBindingFunction("OrvexEngine.Debug::Internal_Log", Debug_Internal_Log);
}
