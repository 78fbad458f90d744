#pragma once
// Direct calls of script methods: the compiled code of a method and the runtime's calling stub
// for its signature are found once, when the method is cached, and each call enters the stub
// with them, skipping the per-call lookups of mono_runtime_invoke. The stub is the one that
// mono_runtime_invoke itself enters: it catches a managed exception into the out-parameter,
// and the instance stays on the native stack, which the collector scans, for the whole call.

#include "Runtime/Mono/MonoIncludes.h"

// Set by the start-up registration of the compiled assemblies; off, every address is null.
void SetUseDirectScriptMethodCalls(bool use);
bool GetUseDirectScriptMethodCalls();

// The direct-call address of a method: null when the switch is off, the method is null, has no
// compiled code (abstract, or no ahead-of-time code for it) or is one whose call needs more
// than the stub (generic code, methods of value types), so that the caller invokes instead.
void* GetDirectCallAddress(MonoMethod* method);

// Calls through the address (never null): arguments as for mono_runtime_invoke.
MonoObject* InvokeDirectCall(void* address, MonoObject* instance, void** arguments, MonoObject** exception);

// Through the address when there is one, else mono_runtime_invoke.
MonoObject* InvokeScriptMethod(MonoMethod* method, void* address, MonoObject* instance, void** arguments, MonoObject** exception);
