// Bindings of OrvexEngine.Object.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"

namespace
{
MonoBoolean Object_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    // Neither side is resolved first, so null references and wrappers without an object reach the
    // comparison instead of raising.
    return ToMonoBool(CompareBaseObjects(lhs, rhs));
}

MonoObject* Object_Internal_CloneSingle(MonoObject* data)
{
    Object& source = ManagedWrapperToObjectOrRaise<Object>(data);
    // The copy is a native object; the caller gets its wrapper. A source without an object has
    // already raised on the line above.
    return ObjectToManagedWrapper(CloneObject(source));
}

MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f* position, const Quaternionf* rotation)
{
    Object& source = ManagedWrapperToObjectOrRaise<Object>(data);
    // Position and rotation come as pointers to the caller's values and are read here, before the
    // copy is made.
    return ObjectToManagedWrapper(Instantiate(source, *position, *rotation));
}

void Object_Destroy(MonoObject* object, float delay)
{
    // Passes the instance ID from the wrapper instead of an object pointer, so nothing has to be
    // resolved and a wrapper whose object is gone doesn't raise. A null reference is sent as ID 0.
    DestroyObjectFromScripting(object ? AsWrapper(object)->instanceID : 0, delay);
}

void Object_DestroyImmediate(MonoObject* object, MonoBoolean allowDestroyingAssets)
{
    // The lookup doesn't raise, so null or an already destroyed object makes this a no-op. A live
    // one is destroyed within the call, with no delay to pass as in Object_Destroy.
    Object* target = ManagedWrapperToObject<Object>(object);
    if (target)
        DestroyObjectWithComponents(target);
}

MonoArray* Object_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, 1);
}

MonoString* Object_get_name(MonoObject* self)
{
    Object& object = ManagedWrapperToObjectOrRaise<Object>(self);
    // Reading the name needs a live object and raises otherwise; Object_ToString is the one that
    // accepts a missing object.
    return MonoStringNew(object.GetName());
}

void Object_set_name(MonoObject* self, MonoString* name)
{
    Object& object = ManagedWrapperToObjectOrRaise<Object>(self);
    // The converted string is a temporary, valid only until SetName returns.
    object.SetName(ScriptingStringToCpp(name).c_str());
}

// A null or destroyed object is ignored.
void Object_DontDestroyOnLoad(MonoObject* target)
{
    if (Object* object = ManagedWrapperToObject<Object>(target))
        DontDestroyOnLoad(object);
}

void Object_set_hideFlags(MonoObject* self, int flags)
{
    ManagedWrapperToObjectOrRaise<Object>(self).SetHideFlags(flags);
}

MonoString* Object_ToString(MonoObject* self)
{
    // Uses the lookup that doesn't raise, so ObjectToString also has to produce a text for a null
    // pointer.
    return CppStringToMonoString(ObjectToString(ManagedWrapperToObject<Object>(self)));
}
}

void RegisterOrvexEngineObjectBindings()
{
    RegisterBindingFunction("OrvexEngine.Object::CompareBaseObjects", Object_CompareBaseObjects);
    RegisterBindingFunction("OrvexEngine.Object::Internal_CloneSingle", Object_Internal_CloneSingle);
    RegisterBindingFunction("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle", Object_INTERNAL_CALL_Internal_InstantiateSingle);
    RegisterBindingFunction("OrvexEngine.Object::Destroy", Object_Destroy);
    RegisterBindingFunction("OrvexEngine.Object::DestroyImmediate", Object_DestroyImmediate);
    RegisterBindingFunction("OrvexEngine.Object::FindObjectsOfType", Object_FindObjectsOfType);
    RegisterBindingFunction("OrvexEngine.Object::get_name", Object_get_name);
    RegisterBindingFunction("OrvexEngine.Object::set_name", Object_set_name);
    RegisterBindingFunction("OrvexEngine.Object::DontDestroyOnLoad", Object_DontDestroyOnLoad);
    RegisterBindingFunction("OrvexEngine.Object::set_hideFlags", Object_set_hideFlags);
    // Registered a second time under this name, so both managed methods give the same result; a
    // change to the function affects both.
    RegisterBindingFunction("OrvexEngine.Object::FindSceneObjectsOfType", Object_FindObjectsOfType);
    RegisterBindingFunction("OrvexEngine.Object::ToString", Object_ToString);
}
