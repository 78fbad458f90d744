// Bindings of OrvexEngine.Animation, OrvexEngine.AnimationState, OrvexEngine.AnimationCurve,
// OrvexEngine.AnimationEvent and GameObject.SampleAnimation.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
// The managed curve, state and event wrappers keep their native record in their first field.
template<class T>
T*& NativeField(MonoObject* wrapper)
{
    // Skips the managed object header to reach the first field. The result is a reference, so
    // callers can also set or clear the field; the wrapper must not be null, as nothing here tests
    // it.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(wrapper) + sizeof(MonoObject));
}

AnimationCurve& CurveOf(MonoObject* self)
{
    // The managed constructors always set it; a wrapper made without them raises, never crashes.
    AnimationCurve* curve = self ? NativeField<AnimationCurve>(self) : nullptr;
    // The dereference below relies on the raise not returning.
    if (curve == nullptr)
        RaiseNullExceptionObject();
    return *curve;
}

AnimationState& StateOf(MonoObject* self)
{
    // Same test as for curves. Unlike curves and events, states have no binding here that frees
    // them; this code only borrows the pointer.
    AnimationState* state = self ? NativeField<AnimationState>(self) : nullptr;
    if (state == nullptr)
        RaiseNullException("%s", "");
    return *state;
}

void CheckKeyIndex(AnimationCurve& curve, int index)
{
    // Valid indices run from 0 to the count less one: with three keys 2 passes and 3 raises, and
    // an empty curve rejects every index. Callers check before they touch the keys.
    if (index < 0 || index >= curve.GetKeyCount())
        RaiseOutOfRangeException("%s", "");
}

void SetKeysFromArray(AnimationCurve& curve, MonoArray* keys)
{
    // A null array counts as empty, so it clears the curve.
    const size_t count = keys ? mono_array_length(keys) : 0;
    // An empty array has no element 0 to take the address of; null with a count of 0 then forms a
    // valid empty range.
    const Keyframe* first = count ? mono_array_addr(keys, Keyframe, 0) : nullptr;
    // The elements are read straight out of the managed array, so the native Keyframe must keep
    // the same layout as the managed struct.
    curve.SetKeys(first, first + count);
    curve.InvalidateCache();
    // Scripts may pass keys in any order, and times 2, 0, 1 become 0, 1, 2. The sort is not
    // stable, so keys with equal times can end up in either order.
    std::sort(curve.GetKeys().begin(), curve.GetKeys().end(),
              [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // The sort reorders the keys through GetKeys, without the curve knowing, so anything cached
    // since the call above must go as well.
    curve.InvalidateCache();
}

// ---- AnimationCurve ----

void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = new AnimationCurve();
    // Stored before the keys are set, so the wrapper already owns the curve while they are read.
    // With null keys the curve stays as its constructor left it.
    NativeField<AnimationCurve>(self) = curve;
    if (keys)
        SetKeysFromArray(*curve, keys);
}

void AnimationCurve_Cleanup(MonoObject* self)
{
    // Works on the field itself: deleting null does nothing, so a repeated call is harmless, and
    // any later use of the wrapper raises in CurveOf instead of reaching freed memory.
    AnimationCurve*& curve = NativeField<AnimationCurve>(self);
    delete curve;
    curve = nullptr;
}

float AnimationCurve_Evaluate(MonoObject* self, float time)
{
    return CurveOf(self).Evaluate(time);
}

int AnimationCurve_AddKey(MonoObject* self, float time, float value)
{
    // Only a time and a value come in, so the rest of the key is left to AddKeySmooth; the binding
    // below takes a complete keyframe and adds it as given.
    return CurveOf(self).AddKeySmooth(time, value);
}

int AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    return CurveOf(self).AddKey(*key);
}

int AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe* key)
{
    AnimationCurve& curve = CurveOf(self);
    CheckKeyIndex(curve, index);
    // Passes on the index that MoveKey reports, since a changed time can change the key's place
    // among the others; scripts should go on with that index, not the old one.
    return curve.MoveKey(index, *key);
}

void AnimationCurve_RemoveKey(MonoObject* self, int index)
{
    AnimationCurve& curve = CurveOf(self);
    CheckKeyIndex(curve, index);
    // The range excludes its end, so index 2 gives 2 to 3 and removes one key.
    curve.RemoveKeys(index, index + 1);
}

int AnimationCurve_get_length(MonoObject* self)
{
    return CurveOf(self).GetKeyCount();
}

void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    // Replaces all keys, and null removes them. CurveOf runs first, so a wrapper without a curve
    // raises before the array is read.
    SetKeysFromArray(CurveOf(self), keys);
}

Keyframe AnimationCurve_GetKey_Internal(MonoObject* self, int index)
{
    AnimationCurve& curve = CurveOf(self);
    CheckKeyIndex(curve, index);
    // The script gets a copy; changing it has no effect on the curve until it is handed back
    // through MoveKey.
    return curve.GetKey(index);
}

MonoArray* AnimationCurve_GetKeys(MonoObject* self)
{
    AnimationCurve& curve = CurveOf(self);
    const int count = curve.GetKeyCount();
    // Each call allocates a new array, a snapshot that later changes to the curve do not reach.
    MonoArray* array = mono_array_new(mono_domain_get(), GetMonoManager().GetCommonClasses().keyframe, count);
    // One block copy for all keys, which again needs matching native and managed layouts. It is
    // skipped for an empty curve, where there is no element 0 to address.
    if (count)
        std::memcpy(mono_array_addr(array, Keyframe, 0), curve.GetKeys().data(), count * sizeof(Keyframe));
    return array;
}

void AnimationCurve_SmoothTangents(MonoObject* self, int index, float weight)
{
    AnimationCurve& curve = CurveOf(self);
    CheckKeyIndex(curve, index);
    // The weight goes through unclamped; only the index is checked here.
    curve.SmoothTangents(index, weight);
}

int AnimationCurve_get_preWrapMode(MonoObject* self)
{
    // The managed wrap modes before the first and after the last key are the curve's pre and post
    // infinity settings. The numbers pass through unconverted in both directions.
    return CurveOf(self).GetPreInfinity();
}

void AnimationCurve_set_preWrapMode(MonoObject* self, int mode)
{
    CurveOf(self).SetPreInfinity(mode);
}

int AnimationCurve_get_postWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPostInfinity();
}

void AnimationCurve_set_postWrapMode(MonoObject* self, int mode)
{
    CurveOf(self).SetPostInfinity(mode);
}

// ---- AnimationEvent ----

void AnimationEvent_Destroy(MonoObject* self)
{
    // The event belongs to its wrapper, as a curve does: freed once, then cleared so that a second
    // call deletes null.
    AnimationEvent*& event = NativeField<AnimationEvent>(self);
    delete event;
    event = nullptr;
}

// ---- AnimationState ----

MonoString* AnimationState_get_name(MonoObject* self)
{
    return CppStringToMonoString(StateOf(self).GetName());
}

float AnimationState_get_length(MonoObject* self)
{
    return StateOf(self).GetLength();
}

float AnimationState_get_speed(MonoObject* self)
{
    return StateOf(self).GetSpeed();
}

void AnimationState_set_speed(MonoObject* self, float speed)
{
    StateOf(self).SetSpeed(speed);
}

float AnimationState_get_time(MonoObject* self)
{
    // The result is cut to a float, whatever precision the state keeps.
    return (float)StateOf(self).GetTime();
}

void AnimationState_set_time(MonoObject* self, float time)
{
    StateOf(self).SetTime(time);
}

// ---- Animation ----

MonoBoolean Animation_Play(MonoObject* self, MonoString* name, int mode)
{
    // The component is resolved before the name is converted, so a missing one raises whatever the
    // name is. The mode goes to the engine unchecked.
    Animation& animation = ManagedWrapperToObjectOrRaise<Animation>(self);
    return ToMonoBool(animation.PlayByName(ScriptingStringToCpp(name), mode));
}

MonoBoolean Animation_PlayDefaultAnimation(MonoObject* self, int mode)
{
    // Takes no clip name; which clip is the default is up to the component.
    return ToMonoBool(ManagedWrapperToObjectOrRaise<Animation>(self).PlayDefaultClip(mode));
}

MonoBoolean Animation_IsPlaying(MonoObject* self, MonoString* name)
{
    Animation& animation = ManagedWrapperToObjectOrRaise<Animation>(self);
    return ToMonoBool(animation.IsPlayingByName(ScriptingStringToCpp(name)));
}

MonoBoolean Animation_get_isPlaying(MonoObject* self)
{
    return ToMonoBool(ManagedWrapperToObjectOrRaise<Animation>(self).IsPlaying());
}

void Animation_INTERNAL_CALL_Sample(MonoObject* self)
{
    ManagedWrapperToObjectOrRaise<Animation>(self).Sample();
}

int Animation_GetStateCount(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<Animation>(self).GetStateCount();
}

MonoObject* Animation_GetStateAtIndex(MonoObject* self, int index)
{
    Animation& animation = ManagedWrapperToObjectOrRaise<Animation>(self);
    const int count = animation.GetStateCount();
    // Goes with GetStateCount: a script walks from 0 to the count less one. With two states, 0 and
    // 1 pass and 2 raises, which keeps the indexing below inside the list.
    if (index < 0 || index >= count)
        RaiseOrvexException("Animation State out of bounds!");
    // The wrapper is of the managed state class and carries the native pointer that StateOf reads
    // back in the state bindings.
    return GetOrCreatePlainWrapper(animation.GetStates()[index], GetMonoManager().GetCommonClasses().animationState);
}

// ---- GameObject ----

void GameObject_SampleAnimation(MonoObject* self, MonoObject* clip, float time)
{
    // Both objects are resolved before any sampling, so a missing object or clip raises and leaves
    // the scene unchanged.
    GameObject& go = ManagedWrapperToObjectOrRaise<GameObject>(self);
    AnimationClip& animationClip = ManagedWrapperToObjectOrRaise<AnimationClip>(clip);
    // No Animation component is looked up here: the clip is applied to the object directly, and
    // its own wrap mode decides how a time outside its length is treated.
    SampleAnimationClip(go, animationClip, time, animationClip.GetWrapMode());
}
} // namespace

void RegisterOrvexEngineAnimationBindings()
{
    // The functions above are local to this unit, so scripts reach them only through these
    // entries; a new binding needs its line here too. All use the default kMay, so even the short
    // getters make the collector-state switch around each call.
    RegisterBindingFunction("OrvexEngine.AnimationState::get_name", AnimationState_get_name);
    RegisterBindingFunction("OrvexEngine.AnimationState::get_length", AnimationState_get_length);
    RegisterBindingFunction("OrvexEngine.AnimationState::set_speed", AnimationState_set_speed);
    RegisterBindingFunction("OrvexEngine.AnimationState::get_speed", AnimationState_get_speed);
    RegisterBindingFunction("OrvexEngine.AnimationState::set_time", AnimationState_set_time);
    RegisterBindingFunction("OrvexEngine.AnimationState::get_time", AnimationState_get_time);
    RegisterBindingFunction("OrvexEngine.Animation::GetStateCount", Animation_GetStateCount);
    RegisterBindingFunction("OrvexEngine.Animation::GetStateAtIndex", Animation_GetStateAtIndex);
    RegisterBindingFunction("OrvexEngine.Animation::PlayDefaultAnimation", Animation_PlayDefaultAnimation);
    RegisterBindingFunction("OrvexEngine.Animation::Play", Animation_Play);
    RegisterBindingFunction("OrvexEngine.Animation::IsPlaying", Animation_IsPlaying);
    RegisterBindingFunction("OrvexEngine.Animation::get_isPlaying", Animation_get_isPlaying);
    RegisterBindingFunction("OrvexEngine.Animation::INTERNAL_CALL_Sample", Animation_INTERNAL_CALL_Sample);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::Init", AnimationCurve_Init);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::Cleanup", AnimationCurve_Cleanup);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::Evaluate", AnimationCurve_Evaluate);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::AddKey", AnimationCurve_AddKey);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal", AnimationCurve_INTERNAL_CALL_AddKey_Internal);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::INTERNAL_CALL_MoveKey", AnimationCurve_INTERNAL_CALL_MoveKey);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::RemoveKey", AnimationCurve_RemoveKey);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::get_length", AnimationCurve_get_length);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::SetKeys", AnimationCurve_SetKeys);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::GetKey_Internal", AnimationCurve_GetKey_Internal);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::GetKeys", AnimationCurve_GetKeys);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::SmoothTangents", AnimationCurve_SmoothTangents);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::get_preWrapMode", AnimationCurve_get_preWrapMode);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::set_preWrapMode", AnimationCurve_set_preWrapMode);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::get_postWrapMode", AnimationCurve_get_postWrapMode);
    RegisterBindingFunction("OrvexEngine.AnimationCurve::set_postWrapMode", AnimationCurve_set_postWrapMode);
    RegisterBindingFunction("OrvexEngine.AnimationEvent::Destroy", AnimationEvent_Destroy);
    RegisterBindingFunction("OrvexEngine.GameObject::SampleAnimation", GameObject_SampleAnimation);
}
