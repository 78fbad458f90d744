// Bindings of OrvexEngine.ScriptableObject.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

namespace
{
// Here the managed object exists first and is handed over from its own constructor;
// ScriptableObject_CreateInstanceFromType starts from a type alone and returns the managed object
// to the script.
void ScriptableObject_CtorBinding(MonoObject* self)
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
    RegisterBindingFunction("OrvexEngine.ScriptableObject::.ctor", ScriptableObject_CtorBinding);
    RegisterBindingFunction("OrvexEngine.ScriptableObject::CreateInstanceFromType", ScriptableObject_CreateInstanceFromType);
}
