#include "Runtime/Misc/PlayerRegistration.h"

#include <dlfcn.h>

#include "Classes/iPhoneShell.h"
#include "Runtime/Mono/DirectCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The host runtime binds platform invoke of "__Internal" through the
// executable's dynamic symbols, not through a table: an entry point counts as
// registered when its name resolves there to its function.
void CheckEntryPoint(const NativeEntryPoint& entry)
{
    void* resolved = dlsym(RTLD_DEFAULT, entry.name);
    if (resolved != entry.function)
        ErrorString(Format("The native entry point %s is not exported by the executable.", entry.name));
}
}

void RegisterManagedModules(void (*registerModules)(), const NativeEntryPoint* entryPoints, int entryPointCount)
{
    EnableMotionSensorsAtStart = false;
    mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
    SetUseDirectScriptMethodCalls(true);
    if (registerModules)
        registerModules();
    for (int i = 0; i < entryPointCount; ++i)
        CheckEntryPoint(entryPoints[i]);
}
