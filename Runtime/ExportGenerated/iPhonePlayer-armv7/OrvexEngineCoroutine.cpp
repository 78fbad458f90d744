// Bindings of OrvexEngine.MonoBehaviour's coroutine start, OrvexEngine.Coroutine and
// OrvexEngine.AsyncOperation.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
// The routine is checked before `self` is converted, so a call in which both are null reports the
// routine. The coroutine object handed back comes straight from StartCoroutineFromEnumerator.
MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    if (routine == nullptr)
        RaiseNullException("(null)");
    return ManagedWrapperToObjectOrRaise<MonoBehaviour>(self).StartCoroutineFromEnumerator(routine);
}

MonoObject* MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    // The name cannot fail to convert, so `this` goes first: a raise must find no string to leak.
    MonoBehaviour& behaviour = ManagedWrapperToObjectOrRaise<MonoBehaviour>(self);
    // The converted name is a temporary that lives until this statement ends, so the pointer from
    // c_str() is good during the call and no longer.
    return behaviour.StartCoroutineManaged(ScriptingStringToCpp(methodName).c_str(), value);
}

void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    Coroutine::CleanupCoroutineFromManaged(GetCoroutineOfManagedObject(self));
}

MonoBoolean AsyncOperation_get_isDone(MonoObject* self)
{
    // With no native operation behind the object the answer is false rather than an exception, so
    // a loop that waits for isDone does not end on such an object.
    AsyncOperation* operation = ManagedAsyncOperation(self);
    return ToMonoBool(operation && operation->IsDone());
}

void AsyncOperation_InternalDestroy(MonoObject* self)
{
    // The operation is given up through Release and not deleted here. An object without one is
    // left alone.
    if (AsyncOperation* operation = ManagedAsyncOperation(self))
        operation->Release();
}
}

void RegisterOrvexEngineCoroutineBindings()
{
    RegisterBindingFunction("OrvexEngine.MonoBehaviour::StartCoroutine_Auto", MonoBehaviour_StartCoroutine_Auto);
    RegisterBindingFunction("OrvexEngine.MonoBehaviour::StartCoroutine", MonoBehaviour_StartCoroutine);
    RegisterBindingFunction("OrvexEngine.Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine);
    RegisterBindingFunction("OrvexEngine.AsyncOperation::get_isDone", AsyncOperation_get_isDone);
    RegisterBindingFunction("OrvexEngine.AsyncOperation::InternalDestroy", AsyncOperation_InternalDestroy);
}
