// Bindings of OrvexEngine.Component and OrvexEngine.Behaviour.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ComponentAccessors.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"

namespace
{
// Finds the game object that most component bindings act on. Two failures are kept apart: a
// wrapper without a native component raises in the resolver, and a component without a game object
// raises the message below.
GameObject& GameObjectOfComponentOrRaise(MonoObject* self)
{
    GameObject* go = ManagedWrapperToObjectOrRaise<Component>(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseOrvexException("The component is not attached to any game object!");
    return *go;
}

// Does not use GameObjectOfComponentOrRaise, so a detached component does not raise the
// not-attached exception here.
MonoObject* Component_get_gameObject(MonoObject* self)
{
    return ObjectToManagedWrapper(ManagedWrapperToObjectOrRaise<Component>(self).GetGameObjectPtr());
}

// Searches the whole game object, so the result may be a different component from the one the
// script called this on, or that same one.
MonoObject* Component_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentOfManagedType(GameObjectOfComponentOrRaise(self), type);
}

MonoArray* Component_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsOfManagedType(GameObjectOfComponentOrRaise(self), type, true, false, true);
}

MonoString* Component_get_tag(MonoObject* self)
{
    // Holds the address of the string TagToString refers to, which avoids a copy before the check.
    const std::string* name = &TagToString(GameObjectOfComponentOrRaise(self).GetTag());
    // An empty name marks a tag number with no name; the script gets an exception and not an empty
    // tag.
    if (name->empty())
        RaiseOrvexException("GameObject has undefined tag!");
    return CppStringToMonoString(*name);
}

// Delivers to the scripts of the component's own game object, so its sibling components can
// receive the message too.
void Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageToScripts(GameObjectOfComponentOrRaise(self), methodName, value);
}

// Starts from the same game object as SendMessage but goes through the broadcast routine.
void Component_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    BroadcastMessageToScripts(GameObjectOfComponentOrRaise(self), methodName, value);
}

MonoBoolean Behaviour_get_enabled(MonoObject* self)
{
    return ToMonoBool(ManagedWrapperToObjectOrRaise<Behaviour>(self).GetEnabled());
}

// Reads many behaviours in one call from managed code, which saves a transition per object.
// Results are written into the caller's array; elements past the used count keep their old values.
void Behaviour_ReadEnabledStates(MonoArray* behaviours, int count, MonoArray* states)
{
    // The count is checked against the first array and that result against the second, leaving one
    // count that the loop can use for both.
    count = UsableArrayLength(states, UsableArrayLength(behaviours, count));
    // Must come before the element addresses are taken, as there may be no array or no element to
    // point at.
    if (count <= 0)
        return;
    MonoObject** wrappers = mono_array_addr(behaviours, MonoObject*, 0);
    uint8_t* state = mono_array_addr(states, uint8_t, 0);
    for (int i = 0; i < count; ++i)
    {
        // Resolved without raising, so one missing behaviour does not stop the rest from being
        // read.
        Behaviour* behaviour = ManagedWrapperToObject<Behaviour>(wrappers[i]);
        // 0 means no native behaviour, 1 disabled and 2 enabled. An enabled one, a missing one and
        // a disabled one give 2, 0, 1. Behaviour_get_enabled raises for the missing case instead.
        state[i] = behaviour == nullptr ? 0 : behaviour->GetEnabled() ? 2 : 1;
    }
}

void Behaviour_set_enabled(MonoObject* self, MonoBoolean value)
{
    ManagedWrapperToObjectOrRaise<Behaviour>(self).SetEnabled(value != 0);
}
}

// Registers the two classes together.
void RegisterOrvexEngineComponentBindings()
{
    RegisterBindingFunction("OrvexEngine.Behaviour::get_enabled", Behaviour_get_enabled);
    RegisterBindingFunction("OrvexEngine.Behaviour::set_enabled", Behaviour_set_enabled);
    RegisterBindingFunction("OrvexEngine.Behaviour::ReadEnabledStates", Behaviour_ReadEnabledStates);
    // The resolver is a template argument, so the shared accessors reach their game object through
    // GameObjectOfComponentOrRaise and raise the same exceptions as the functions here.
    RegisterComponentAccessors<GameObjectOfComponentOrRaise>("OrvexEngine.Component", true);
    RegisterBindingFunction("OrvexEngine.Component::get_gameObject", Component_get_gameObject);
    RegisterBindingFunction("OrvexEngine.Component::GetComponent", Component_GetComponent);
    RegisterBindingFunction("OrvexEngine.Component::GetComponentsWithCorrectReturnType", Component_GetComponentsWithCorrectReturnType);
    RegisterBindingFunction("OrvexEngine.Component::get_tag", Component_get_tag);
    RegisterBindingFunction("OrvexEngine.Component::SendMessage", Component_SendMessage);
    RegisterBindingFunction("OrvexEngine.Component::BroadcastMessage", Component_BroadcastMessage);
}
