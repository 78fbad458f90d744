// Bindings of OrvexEngine.MonoBehaviour besides the coroutine start.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
// A script component's managed instance is made and attached by the engine.
void MonoBehaviour_CtorBinding(MonoObject*)
{
}

void MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    // The component is resolved before the name is converted, so a wrapper without one raises
    // before a C++ string exists.
    MonoBehaviour& behaviour = ManagedWrapperToObjectOrRaise<MonoBehaviour>(self);
    behaviour.StopCoroutine(ScriptingStringToCpp(methodName).c_str());
}

void MonoBehaviour_RestartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* routine)
{
    MonoBehaviour& behaviour = ManagedWrapperToObjectOrRaise<MonoBehaviour>(self);
    // The converted name is a temporary that lives until the call returns; the routine is passed
    // on as the managed object it is.
    behaviour.RestartCoroutine(ScriptingStringToCpp(methodName).c_str(), routine);
}

void MonoBehaviour_set_useGUILayout(MonoObject* self, MonoBoolean value)
{
    // Raises for a wrapper without a component instead of ignoring the value.
    ManagedWrapperToObjectOrRaise<MonoBehaviour>(self).SetUseGUILayout(value != 0);
}
}

void RegisterOrvexEngineMonoBehaviourBindings()
{
    // The constructor binding has an empty body, so it can be registered as never waiting; the
    // other three keep the default.
    RegisterBindingFunction("OrvexEngine.MonoBehaviour::.ctor", MonoBehaviour_CtorBinding, BindingWaits::kNever);
    RegisterBindingFunction("OrvexEngine.MonoBehaviour::StopCoroutine", MonoBehaviour_StopCoroutine);
    RegisterBindingFunction("OrvexEngine.MonoBehaviour::RestartCoroutine", MonoBehaviour_RestartCoroutine);
    RegisterBindingFunction("OrvexEngine.MonoBehaviour::set_useGUILayout", MonoBehaviour_set_useGUILayout);
}
