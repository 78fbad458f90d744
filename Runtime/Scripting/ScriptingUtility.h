#pragma once
// Engine objects and their managed wrappers: creation, connection and identity.

#include "Runtime/Mono/MonoIncludes.h"

class Object;

MonoObject* ObjectToManagedWrapper(Object* object);
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object);
MonoObject* InstanceIDToManagedWrapper(int instanceID, bool threaded = false);

void* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper);
void* GetCachedPtrFromScriptingWrapperChecked(MonoObject* wrapper);

// The engine object behind a wrapper: the cached pointer, else the instance ID
// dereferenced (which may load it). Null when the object is gone.
Object* ScriptingWrapperToObject(MonoObject* wrapper);

// Equality of wrappers: both dead, or both alive with the same instance ID.
bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs);

// A record that is not an engine object keeps the GC handle of its wrapper in its first word.
MonoObject* GetOrCreatePlainWrapper(void* record, MonoClass* klass);

int ScriptingClassToClassID(MonoClass* klass);
