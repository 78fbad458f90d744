#pragma once
// The modules of ahead-of-time code that the process registers with the managed runtime, by
// the name of their assembly. In ahead-of-time mode the runtime aborts when it loads an
// assembly that has no module; the loader asks here first.

// Called by the generated registration functions, before the runtime starts.
extern "C" void OrvexRegisterAotModule(void** moduleInfo, const char* assemblyName);

// Whether the process runs ahead-of-time code: some module was registered.
bool HasRegisteredAotModules();
bool IsAotModuleRegistered(const char* assemblyName);
