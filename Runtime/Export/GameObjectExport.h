#pragma once
// Game-object functions behind the scripts' GameObject bindings, and the one entry
// that registers every binding while the managed runtime starts.

#include "Runtime/Mono/MonoIncludes.h"

class GameObject;

// Pass to SetExportBindingsRegistration before InitializeMonoRuntime.
void InitializeExportBindings();

// A game object with a Transform, named "New Game Object" when name is null.
GameObject* CreateGameObjectFromScript(MonoString* name);
// The new component's wrapper, or null (the refusal is logged with the game object as context).
MonoObject* AddComponentWithType(GameObject& go, MonoReflectionType* type);
MonoObject* AddComponentByName(GameObject& go, MonoString* className);
