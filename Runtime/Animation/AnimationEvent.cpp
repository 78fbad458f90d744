/*
 * Delivers an animation event to the scripts of a game object. DispatchAnimationEvent goes through
 * a replaceable function pointer, by default FireEvent, which lists the script components and
 * hands the event to each in turn. For each script, the method is looked up by name, its signature
 * decides which event field becomes the argument, and the call is made through Mono. Handlers may
 * destroy what is being walked, so objects are held as instance IDs across calls and looked up
 * again afterwards.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The managed event's first field holds the native event.
struct ManagedAnimationEvent
{
    MonoObject object;
    AnimationEvent* native;
};

// Storage for one call's argument. For int, enum and float parameters values[0] points into this
// same struct, so it has to stay in place from ChooseArgument until the invoke returns.
struct EventArgument
{
    void* values[1] = {nullptr};
    int count = 0;
    int32_t intCopy = 0;
    float floatCopy = 0.0F;
    MonoObject* managedEvent = nullptr;
};

// A null on either side answers false. The last argument to Mono leaves interfaces out of the
// test.
bool IsOrDerives(MonoClass* klass, MonoClass* base)
{
    return klass && base && (klass == base || mono_class_is_subclass_of(klass, base, false));
}

// False for a signature that takes no supported argument.
bool ChooseArgument(MonoMethod* method, AnimationEvent& event, AnimationState* state, EventArgument& argument)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    const uint32_t parameters = mono_signature_get_param_count(signature);
    if (parameters == 0)
        return true;
    if (parameters > 1)
        return false;
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(signature, &iterator);
    const CoreManagedClassTable& classes = GetMonoManager().GetCommonClasses();
    argument.count = 1;
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_I4:
        argument.intCopy = event.intParameter;
        argument.values[0] = &argument.intCopy;
        return true;
    case MONO_TYPE_R4:
        argument.floatCopy = event.floatParameter;
        argument.values[0] = &argument.floatCopy;
        return true;
    case MONO_TYPE_STRING:
        argument.values[0] = MonoStringNew(event.data.c_str());
        return true;
    case MONO_TYPE_VALUETYPE:
        if (!mono_class_is_enum(mono_class_from_mono_type(type)))
            return false;
        argument.intCopy = event.intParameter;
        argument.values[0] = &argument.intCopy;
        return true;
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == classes.animationEvent)
        {
            // mono_object_new runs no constructor, so the native pointer is filled in by hand
            // before the handler sees the object.
            argument.managedEvent = mono_object_new(mono_domain_get(), klass);
            reinterpret_cast<ManagedAnimationEvent*>(argument.managedEvent)->native = &event;
            event.stateSender = state;
            argument.values[0] = argument.managedEvent;
            return true;
        }
        if (IsOrDerives(klass, classes.engineObject))
        {
            argument.values[0] = ObjectToManagedWrapper(event.objectReferenceParameter.Dereference());
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void CallEventOn(MonoBehaviour& behaviour, AnimationEvent& event, AnimationState* state)
{
    MonoMethod* method = behaviour.FindMethod(event.functionName.c_str());
    // A script without a method of that name is passed over silently; only an unsuitable signature
    // is logged.
    if (method == nullptr)
        return;
    EventArgument argument;
    if (!ChooseArgument(method, event, state, argument))
    {
        WriteLogEntry(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                             "parameters and the parameter can only be: string, float, int, enum, Object and "
                             "AnimationEvent.",
                             GetMonoMethodName(method), behaviour.GetScriptClassName().c_str())
                          .c_str(),
                      0, "Runtime/Animation/AnimationEvent", 140, kError, behaviour.GetInstanceID(), 0);
        return;
    }
    // Read before the invoke, because the handler may destroy the behaviour; from here on only the
    // ID is used.
    const int behaviourID = behaviour.GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* returned =
        mono_runtime_invoke(method, behaviour.GetInstance(), argument.count ? argument.values : nullptr, &exception);
    if (exception)
        LogMonoException(reinterpret_cast<MonoException*>(exception), behaviourID);
    else if (returned)
    {
        // The handler may have destroyed its own script component.
        if (MonoBehaviour* alive = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(behaviourID)))
            alive->HandleCoroutineReturnValue(method, returned);
    }
    // The handler may have kept the managed event. Clearing its native pointer and the sender ends
    // their validity with the call, and this happens after an exception too.
    if (argument.managedEvent)
    {
        event.stateSender = nullptr;
        reinterpret_cast<ManagedAnimationEvent*>(argument.managedEvent)->native = nullptr;
    }
}
} // namespace

int FireEvent(AnimationEvent& event, AnimationState* state, Component& sender)
{
    GameObject* go = sender.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return 0;
    // Handlers may add, remove or destroy components: walk by instance ID, re-resolving each.
    const int goID = go->GetInstanceID();
    std::vector<int> scripts;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour))
            scripts.push_back(go->GetComponentPtrAtIndex(i)->GetInstanceID());
    }
    for (int id : scripts)
    {
        // An earlier handler may have destroyed the whole game object, which ends the walk.
        // Scripts added by a handler are not in the list and miss this event.
        if (Object::IDToPointer(goID) == nullptr)
            break;
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        CallEventOn(*behaviour, event, state);
    }
    // Reports that the object was active, not that any script had the method.
    return 1;
}

namespace
{
// Never null: it starts as FireEvent, and the setter turns a null into FireEvent, so dispatch
// needs no check.
AnimationEventDispatch* gDispatch = &FireEvent;
}

void SetAnimationEventDispatch(AnimationEventDispatch* dispatch)
{
    gDispatch = dispatch ? dispatch : &FireEvent;
}

int DispatchAnimationEvent(AnimationEvent& event, AnimationState* state, Component& sender)
{
    return gDispatch(event, state, sender);
}
