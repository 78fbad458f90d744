// Bindings of OrvexEngine.ScriptableObject.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

namespace
{
void ScriptableObject_Internal_CreateScriptableObject(MonoObject* self)
{
    CreateScriptableObjectFromManaged(self);
}

MonoObject* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectInstance(type);
}
}

void RegisterOrvexEngineScriptableObjectBindings()
{
    RegisterBindingFunction("OrvexEngine.ScriptableObject::Internal_CreateScriptableObject", ScriptableObject_Internal_CreateScriptableObject);
    RegisterBindingFunction("OrvexEngine.ScriptableObject::CreateInstanceFromType", ScriptableObject_CreateInstanceFromType);
}
