#include "Runtime/Mono/AotModules.h"

#include <set>
#include <string>

#include "Runtime/Mono/MonoIncludes.h"

namespace
{
std::set<std::string>& RegisteredNames()
{
    static std::set<std::string>* names = new std::set<std::string>();
    return *names;
}
}

extern "C" void OrvexRegisterAotModule(void** moduleInfo, const char* assemblyName)
{
    RegisteredNames().insert(assemblyName);
    mono_aot_register_module(moduleInfo);
}

bool HasRegisteredAotModules()
{
    return !RegisteredNames().empty();
}

bool IsAotModuleRegistered(const char* assemblyName)
{
    return assemblyName != nullptr && RegisteredNames().count(assemblyName) != 0;
}
