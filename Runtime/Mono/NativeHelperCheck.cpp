#include "Runtime/Mono/NativeHelperCheck.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
MonoClass* NestedClass(MonoClass* outer, const char* name)
{
    void* iterator = nullptr;
    while (MonoClass* nested = mono_class_get_nested_types(outer, &iterator))
        if (std::strcmp(mono_class_get_name(nested), name) == 0)
            return nested;
    return nullptr;
}

// Every platform invoke of the core library's Interop.Sys goes to the helper.
MonoMethod* HelperImport()
{
    MonoClass* interop = mono_class_from_name(mono_get_corlib(), "", "Interop");
    MonoClass* sys = interop ? NestedClass(interop, "Sys") : nullptr;
    void* iterator = nullptr;
    while (MonoMethod* method = sys ? mono_class_get_methods(sys, &iterator) : nullptr)
    {
        uint32_t implementationFlags = 0;
        if (mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_PINVOKE_IMPL)
            return method;
    }
    return nullptr;
}
}

bool CanLoadNativeHelper(const std::string& configDirectory)
{
    MonoMethod* import = HelperImport();
    if (!import)
        return true;   // a core library that has no such helper
    const char* exceptionClass = nullptr;
    const char* exceptionArgument = nullptr;
    if (mono_lookup_pinvoke_call(import, &exceptionClass, &exceptionArgument))
        return true;
    PrintToConsole("The runtime's configuration '%s/mono/config' is missing or damaged: the class libraries' native "
                   "library System.Native does not load (%s)\n",
                   configDirectory.c_str(), exceptionArgument ? exceptionArgument : "no library");
    return false;
}
