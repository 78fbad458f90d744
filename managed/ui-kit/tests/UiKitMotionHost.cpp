#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// Clips for the kit's animation cases, built with the engine's own clip records.
namespace
{
// A clip that moves its object along x from 0 to `distance` over `length` seconds.
AnimationClip* NewSlideClip(const std::string& name, float length, float distance)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name.c_str());
    Vector3Keyframe start(0.0F, Vector3f(0, 0, 0));
    Vector3Keyframe end(length, Vector3f(distance, 0, 0));
    Vector3f slope(distance / length, 0, 0);
    start.outSlope = slope;
    end.inSlope = slope;
    Vector3Keyframe keys[] = { start, end };
    AnimationCurveVec3 curve;
    curve.SetKeys(keys, keys + 2);
    clip->GetPositionCurves().push_back(Vector3Curve{ "", curve, 0 });
    clip->AwakeFromLoad(4);
    return clip;
}

// An animation component on the object with one slide clip per name (the first is the default).
void HostAddAnimation(MonoObject* gameObject, MonoArray* names, float length, float distance)
{
    GameObject* go = static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(gameObject));
    if (go == nullptr)
        return;
    Animation* animation =
        static_cast<Animation*>(Object::Produce(ClassID(Animation), 0, kMemBaseObject, kCreateObjectDefault));
    animation->SetPlayAutomatically(false);
    for (uintptr_t i = 0; i < mono_array_length(names); ++i)
    {
        AnimationClip* clip = NewSlideClip(MonoStringToCpp(mono_array_get(names, MonoString*, i)), length, distance);
        animation->AddClipToList(clip);
        if (i == 0)
            animation->SetClip(clip);
    }
    go->AddComponentInternal(animation);
    animation->AwakeFromLoad(4);
}
} // namespace

void RegisterUiKitMotionCalls()
{
    mono_add_internal_call("UiKitFixtures.MotionHost::AddAnimation", reinterpret_cast<const void*>(&HostAddAnimation));
}
