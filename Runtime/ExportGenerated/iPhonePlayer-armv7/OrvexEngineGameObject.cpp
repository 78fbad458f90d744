// Bindings of OrvexEngine.GameObject.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ComponentAccessors.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Filters/Mesh/CreatePrimitive.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Resolves the managed wrapper to its native object and raises when there is none, so callers use
// the reference without a null test. The function is also passed as a template argument to
// RegisterComponentAccessors below, so a change to its signature reaches those accessors too.
GameObject& Self(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<GameObject>(self);
}

MonoObject* GameObject_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentOfManagedType(Self(self), type);
}

MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* type)
{
    GameObject& go = Self(self);
    // The converted string is a temporary that lives until the end of this full expression. Its
    // c_str() pointer is therefore valid for the length of the call; moving it into a variable of
    // its own would leave it dangling.
    return GetComponentByName(go, ScriptingStringToCpp(type).c_str());
}

MonoBoolean GameObject_get_isStatic(MonoObject* self)
{
    // Called for its check alone: a wrapper without a live object still raises, although the
    // answer does not depend on the object.
    Self(self);
    return 0;
}

// The value is dropped once the wrapper has been checked, so get_isStatic goes on answering 0
// after a set to true.
void GameObject_set_isStatic(MonoObject* self, MonoBoolean value)
{
    Self(self);
}

MonoBoolean GameObject_get_isStaticBatchable(MonoObject* self)
{
    Self(self);
    return 0;
}

MonoArray* GameObject_GetComponentsInternal(MonoObject* self, MonoReflectionType* type, MonoBoolean typed,
                                            MonoBoolean recursive, MonoBoolean includeInactive)
{
    // MonoBoolean is an integer type, so each flag is compared with 0 to get a real bool: 1 and
    // any other non-zero value both count as true.
    return GetComponentsOfManagedType(Self(self), type, typed != 0, recursive != 0, includeInactive != 0);
}

int GameObject_get_layer(MonoObject* self)
{
    return (int)Self(self).GetLayer();
}

void GameObject_set_layer(MonoObject* self, int layer)
{
    // The cast keeps the bits, so a negative layer reaches SetLayer as a large number, -1 as
    // 4294967295. No range test is made at this level.
    Self(self).SetLayer((unsigned)layer);
}

MonoBoolean GameObject_get_active(MonoObject* self)
{
    return ToMonoBool(Self(self).IsActive());
}

void GameObject_set_active(MonoObject* self, MonoBoolean value)
{
    GameObject& go = Self(self);
    // Activation and deactivation are separate native calls, and deactivation also takes a reason.
    // Scripts pass the normal one.
    if (value)
        go.Activate();
    else
        go.Deactivate(kNormalDeactivate);
}

// Unlike set_active, which acts on this object through Activate or Deactivate, the whole request
// is handed to the native recursive call.
void GameObject_SetActiveRecursively(MonoObject* self, MonoBoolean state)
{
    Self(self).SetActiveRecursively(state != 0);
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    // TagToString returns a reference, so holding its address avoids copying the string before the
    // test for an empty name.
    const std::string* name = &TagToString(Self(self).GetTag());
    // An empty name stands for a tag number without a definition. It raises here, so the script
    // does not receive an empty string as if it were a tag.
    if (name->empty())
        RaiseOrvexException("GameObject has undefined tag!");
    return CppStringToMonoString(*name);
}

void GameObject_set_tag(MonoObject* self, MonoString* tag)
{
    // The object is resolved before the tag text, so a wrapper without a live object is reported
    // ahead of an unknown tag name.
    GameObject& go = Self(self);
    go.SetTag((unsigned short)StringToTagOrRaise(tag));
}

MonoBoolean GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    // The text is turned into a tag number first and the comparison is between numbers. The tag
    // name is thus looked up before the object is resolved, the opposite order to set_tag.
    int number = StringToTagOrRaise(tag);
    return ToMonoBool(Self(self).GetTag() == number);
}

MonoObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    // The tag text is resolved before the search starts, and the native result goes straight into
    // the wrapper conversion.
    return ObjectToManagedWrapper(FindGameObjectWithTag((unsigned)StringToTagOrRaise(tag)));
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    int number = StringToTagOrRaise(tag);
    // One vector is allocated on the first call and kept for later ones, so its capacity is
    // reused. Its contents hold good only until the next call, which is why they are turned into a
    // managed array before returning.
    static std::vector<GameObject*>* found = new std::vector<GameObject*>();
    // The vector still holds the previous call's objects at this point; without the clear they
    // could appear in the new result.
    found->clear();
    FindGameObjectsWithTag((unsigned)number, *found);
    return ObjectsToManagedArray(*found, ManagedClassForClassID(ClassID(GameObject)));
}

void GameObject_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageUpwardsToScripts(Self(self), methodName, value);
}

void GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageToScripts(Self(self), methodName, value);
}

void GameObject_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    BroadcastMessageToScripts(Self(self), methodName, value);
}

// Takes the component by class name, while Internal_AddComponentWithType takes a reflection type.
// Both return the managed object that the shared helper gives back.
MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    return AddComponentByName(Self(self), className);
}

MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* type)
{
    return AddComponentWithType(Self(self), type);
}

// The managed object exists before this call and is passed in as wrapper. The native object is
// created first and then tied to it, so nothing is returned; until the connection is made, Self
// cannot resolve that wrapper.
void GameObject_Internal_CreateGameObject(MonoObject* wrapper, MonoString* name)
{
    GameObject* go = CreateGameObjectFromScript(name);
    ConnectScriptingWrapperToObject(wrapper, go);
}

// This only writes a log entry. The wrapper is not resolved, so unlike most bindings here it does
// not raise for an object that is gone.
void GameObject_PlayAnimation(MonoObject* self, MonoObject* animation)
{
    WriteLogEntry("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();", 0, "OrvexEngineGameObject", 390, 1, 0, 0);
}

void GameObject_StopAnimation(MonoObject* self)
{
    WriteLogEntry("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", 0, "OrvexEngineGameObject", 397, 1, 0, 0);
}

MonoObject* GameObject_CreatePrimitive(int type)
{
    return ObjectToManagedWrapper(CreatePrimitive(type));
}

// The native search yields a Transform, so the result is taken one step further to the game object
// that owns it. When no active transform matches the path, null is passed on to the wrapper
// conversion.
MonoObject* GameObject_Find(MonoString* name)
{
    Transform* found = FindActiveTransformWithPath(ScriptingStringToCpp(name).c_str());
    return ObjectToManagedWrapper(found ? found->GetGameObjectPtr() : nullptr);
}
}

// Binds each managed method name to its native function. The string has to match the managed
// namespace, class and method exactly, and the parameter lists must agree too, because Mono calls
// internal functions with the managed declaration's signature.
void RegisterOrvexEngineGameObjectBindings()
{
    RegisterBindingFunction("OrvexEngine.GameObject::GetComponent", GameObject_GetComponent);
    RegisterBindingFunction("OrvexEngine.GameObject::GetComponentByName", GameObject_GetComponentByName);
    RegisterBindingFunction("OrvexEngine.GameObject::get_isStatic", GameObject_get_isStatic);
    RegisterBindingFunction("OrvexEngine.GameObject::set_isStatic", GameObject_set_isStatic);
    RegisterBindingFunction("OrvexEngine.GameObject::get_isStaticBatchable", GameObject_get_isStaticBatchable);
    RegisterBindingFunction("OrvexEngine.GameObject::GetComponentsInternal", GameObject_GetComponentsInternal);
    // Registers a group of component getters in one call. Self is given as the resolver, so they
    // turn the wrapper into a GameObject in the same way as the functions above.
    RegisterComponentAccessors<Self>("OrvexEngine.GameObject", false);
    RegisterBindingFunction("OrvexEngine.GameObject::get_layer", GameObject_get_layer);
    RegisterBindingFunction("OrvexEngine.GameObject::set_layer", GameObject_set_layer);
    RegisterBindingFunction("OrvexEngine.GameObject::get_active", GameObject_get_active);
    RegisterBindingFunction("OrvexEngine.GameObject::set_active", GameObject_set_active);
    RegisterBindingFunction("OrvexEngine.GameObject::SetActiveRecursively", GameObject_SetActiveRecursively);
    RegisterBindingFunction("OrvexEngine.GameObject::get_tag", GameObject_get_tag);
    RegisterBindingFunction("OrvexEngine.GameObject::set_tag", GameObject_set_tag);
    RegisterBindingFunction("OrvexEngine.GameObject::CompareTag", GameObject_CompareTag);
    RegisterBindingFunction("OrvexEngine.GameObject::FindGameObjectWithTag", GameObject_FindGameObjectWithTag);
    RegisterBindingFunction("OrvexEngine.GameObject::FindGameObjectsWithTag", GameObject_FindGameObjectsWithTag);
    RegisterBindingFunction("OrvexEngine.GameObject::SendMessageUpwards", GameObject_SendMessageUpwards);
    RegisterBindingFunction("OrvexEngine.GameObject::SendMessage", GameObject_SendMessage);
    RegisterBindingFunction("OrvexEngine.GameObject::BroadcastMessage", GameObject_BroadcastMessage);
    RegisterBindingFunction("OrvexEngine.GameObject::AddComponent", GameObject_AddComponent);
    RegisterBindingFunction("OrvexEngine.GameObject::Internal_AddComponentWithType", GameObject_Internal_AddComponentWithType);
    RegisterBindingFunction("OrvexEngine.GameObject::PlayAnimation", GameObject_PlayAnimation);
    RegisterBindingFunction("OrvexEngine.GameObject::StopAnimation", GameObject_StopAnimation);
    RegisterBindingFunction("OrvexEngine.GameObject::Find", GameObject_Find);
    RegisterBindingFunction("OrvexEngine.GameObject::CreatePrimitive", GameObject_CreatePrimitive);
    RegisterBindingFunction("OrvexEngine.GameObject::Internal_CreateGameObject", GameObject_Internal_CreateGameObject);
}
