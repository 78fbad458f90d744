#pragma once
// What the process registers before the managed runtime starts: the
// ahead-of-time compiled modules of the assemblies and the native entry points
// that managed code reaches through platform invoke.

struct NativeEntryPoint
{
    const char* name;
    const void* function;
};

// Switches the runtime to ahead-of-time-only code (nothing is generated at run
// time) and script methods to direct calls, lets registerModules register the
// module records in their order, then checks that each entry point is reachable
// by its name (an error names any that is not). Motion updates do not start with
// the engine.
void RegisterManagedModules(void (*registerModules)(), const NativeEntryPoint* entryPoints, int entryPointCount);
