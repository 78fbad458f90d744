#pragma once
// A named script call placed at a time of a clip, with at most one argument taken from its
// parameter fields.

#include <string>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class AnimationState;
class Component;

struct AnimationEvent
{
    float time = 0.0F;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0F;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // The firing state, set only while a method that takes the event runs.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.TransferWithTypeString(intParameter, "intParameter", "int");
        transfer.TransferWithTypeString(messageOptions, "messageOptions", "int");
    }
};

// Calls the event's method on every script component of the sender's game object, in component
// order. 0 when that game object is not active, else 1.
int FireEvent(AnimationEvent& event, AnimationState* state, Component& sender);

// The step through which states deliver their events: FireEvent unless replaced (tests deliver
// events to native recorders through it).
typedef int AnimationEventDispatch(AnimationEvent& event, AnimationState* state, Component& sender);
void SetAnimationEventDispatch(AnimationEventDispatch* dispatch);
int DispatchAnimationEvent(AnimationEvent& event, AnimationState* state, Component& sender);
