#pragma once
// Engine objects and their managed wrappers: creation, connection and identity.

#include <vector>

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

class GameObject;

// Calls the named method of every script component of an active game object (enabled
// or not); true when any of them has the method.
bool SendMessageToScripts(GameObject& go, const char* name, MonoObject* argument);
// The game object, then each ancestor's.
bool SendMessageUpwardsToScripts(GameObject& go, const char* name, MonoObject* argument);
// The game object, then its children depth first.
bool BroadcastMessageToScripts(GameObject& go, const char* name, MonoObject* argument);
bool SendMessageToScripts(GameObject& go, MonoString* name, MonoObject* argument);
bool SendMessageUpwardsToScripts(GameObject& go, MonoString* name, MonoObject* argument);
bool BroadcastMessageToScripts(GameObject& go, MonoString* name, MonoObject* argument);

class MonoScript;
class Component;

// Components of a game object by engine class ID or, with a managed class, script
// components of that class or a subclass.
void GetComponentsImplementation(GameObject& go, int classID, MonoClass* klass, std::vector<Component*>& result,
                                 bool firstOnly, bool recursive, bool includeInactive);
MonoObject* GetComponentOfManagedType(GameObject& go, MonoReflectionType* type);
// Drops the engine class IDs found for managed classes; called when the assemblies go.
void ForgetComponentSearchClasses();
MonoArray* GetComponentsOfManagedType(GameObject& go, MonoReflectionType* type, bool typed, bool recursive,
                                      bool includeInactive);
MonoObject* GetComponentByName(GameObject& go, const char* name);

// Destroy from scripts: behaviours stop at once, the destruction waits for its delay.
void DestroyObjectFromScripting(int instanceID, float delay);
void DisableAllBehaviours(GameObject& go);

// Wrappers of the live objects of a managed type, in instance-ID order. Mode 1 takes
// scene objects only, mode 2 also objects that are not saved.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int mode);

MonoScript* GetScriptForCreateInstance(MonoClass* klass);
MonoObject* CreateScriptableObjectInstance(MonoReflectionType* type);
void CreateScriptableObjectFromManaged(MonoObject* object);

// Raises OrvexException for a name that no tag has.
int StringToTagOrRaise(MonoString* name);
void ResetAndAwake(Component& component);
