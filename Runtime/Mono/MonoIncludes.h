#pragma once
// The embedding interface of the managed runtime, in one place.

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>

#include <cstdint>

// Exported by the runtime library but missing from its public headers.
extern "C" {
void mono_set_defaults(int verboseLevel, uint32_t optimizations);
uint32_t mono_parse_default_optimizations(const char* text);
}

// Field layout shared with OrvexEngine.Object: after the object header come the
// instance ID and the pointer-sized cached native pointer.
struct ScriptingObjectOfType
{
    MonoObject header;
    int instanceID;
    void* cachedPtr;
};

inline ScriptingObjectOfType* AsWrapper(MonoObject* object)
{
    return reinterpret_cast<ScriptingObjectOfType*>(object);
}
