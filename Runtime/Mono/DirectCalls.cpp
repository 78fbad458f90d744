#include "Runtime/Mono/DirectCalls.h"

#include <mutex>
#include <unordered_map>

#include "Runtime/Mono/MonoUtility.h"

extern "C" {
// The runtime's calling stub of a method's signature; linked from the runtime's static archive.
MonoMethod* mono_marshal_get_runtime_invoke(MonoMethod* method, int isVirtual);
void* mono_threads_enter_gc_unsafe_region(void** stackMarker);
void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackMarker);
}

namespace
{
typedef MonoObject* (*CallingStub)(MonoObject* instance, void** arguments, MonoObject** exception, void* code);

struct DirectCall
{
    CallingStub stub;
    void* code;
};

bool gUseDirectCalls = false;

// Methods live as long as the process (assemblies are never unloaded), and so do their calls.
std::mutex gDirectCallsMutex;
std::unordered_map<MonoMethod*, DirectCall*> gDirectCalls;

bool StubServes(MonoMethod* method)
{
    MonoClass* klass = mono_method_get_class(method);
    uint32_t flags = mono_method_get_flags(method, nullptr);
    if (klass == nullptr || (flags & MONO_METHOD_ATTR_ABSTRACT) != 0 || mono_class_is_valuetype(klass))
        return false;
    // Shared generic code takes a hidden context argument that only the invoke supplies.
    for (MonoClass* c = klass; c; c = mono_class_get_nesting_type(c))
        if (IsGenericOrInflatedClass(c))
            return false;
    return true;
}

DirectCall* MakeDirectCall(MonoMethod* method)
{
    if (!StubServes(method))
        return nullptr;
    MonoMethod* wrapper = mono_marshal_get_runtime_invoke(method, 0);
    void* stub = wrapper ? mono_compile_method(wrapper) : nullptr;
    void* code = stub ? mono_compile_method(method) : nullptr;
    if (code == nullptr)
        return nullptr;
    return new DirectCall { reinterpret_cast<CallingStub>(stub), code };
}
}

void SetUseDirectScriptMethodCalls(bool use)
{
    gUseDirectCalls = use;
}

bool GetUseDirectScriptMethodCalls()
{
    return gUseDirectCalls;
}

void* GetDirectCallAddress(MonoMethod* method)
{
    if (!gUseDirectCalls || method == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(gDirectCallsMutex);
    auto found = gDirectCalls.find(method);
    if (found == gDirectCalls.end())
        found = gDirectCalls.emplace(method, MakeDirectCall(method)).first;
    return found->second;
}

MonoObject* InvokeDirectCall(void* address, MonoObject* instance, void** arguments, MonoObject** exception)
{
    const DirectCall& call = *static_cast<const DirectCall*>(address);
    MonoObject* thrown = nullptr;
    // As the invoke does: managed code runs outside a region that the collector may enter
    // (under the policies with such regions; a no-op under the preemptive one).
    void* stackMarker = nullptr;
    void* cookie = mono_threads_enter_gc_unsafe_region(&stackMarker);
    MonoObject* result = call.stub(instance, arguments, &thrown, call.code);
    mono_threads_exit_gc_unsafe_region(cookie, &stackMarker);
    if (exception)
        *exception = thrown;
    return thrown ? nullptr : result;
}

MonoObject* InvokeScriptMethod(MonoMethod* method, void* address, MonoObject* instance, void** arguments, MonoObject** exception)
{
    if (address)
        return InvokeDirectCall(address, instance, arguments, exception);
    return mono_runtime_invoke(method, instance, arguments, exception);
}
