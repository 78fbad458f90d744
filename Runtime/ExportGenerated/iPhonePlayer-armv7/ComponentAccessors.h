#pragma once
// The sibling-component accessors that Component and GameObject share: one row per
// accessor, one internal call per row and class, all answering through one look-up.

#include <iterator>
#include <string>
#include <utility>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

struct ComponentAccessorRow
{
    const char* name;
    int classID;
    bool exactClass;  // else the first component whose class derives from it
    bool onComponent; // also offered by Component, not only by GameObject
};

inline constexpr ComponentAccessorRow kComponentAccessors[] = {
    { "get_transform", ClassID(Transform), true, true },
    { "get_rigidbody", ClassID(Rigidbody), false, false },
    { "get_camera", ClassID(Camera), false, true },
    { "get_light", ClassID(Light), true, true },
    { "get_animation", ClassID(Animation), false, true },
    { "get_constantForce", ClassID(ConstantForce), false, false },
    { "get_renderer", ClassID(Renderer), false, true },
    { "get_audio", ClassID(AudioSource), false, true },
    { "get_guiText", ClassID(GUIText), false, true },
    { "get_networkView", ClassID(NetworkView), false, false },
    { "get_guiElement", ClassID(GUIElement), false, false },
    { "get_guiTexture", ClassID(GUITexture), false, false },
    { "get_collider", ClassID(Collider), false, true },
    { "get_hingeJoint", ClassID(HingeJoint), false, false },
    { "get_particleEmitter", ClassID(ParticleEmitter), false, false },
};

// The wrapper of the row's component on the game object; null when it has none, also when
// the row's class is not registered in this player (no component derives from it).
inline MonoObject* ComponentAccessorAnswer(const GameObject& go, const ComponentAccessorRow& row)
{
    Component* found = row.exactClass ? go.QueryComponentExactClassID(row.classID) : go.QueryComponentByClassID(row.classID);
    return ObjectToManagedWrapper(found);
}

template<GameObject& (*GameObjectOf)(MonoObject*), size_t Row>
MonoObject* ComponentAccessorBinding(MonoObject* self)
{
    return ComponentAccessorAnswer(GameObjectOf(self), kComponentAccessors[Row]);
}

template<GameObject& (*GameObjectOf)(MonoObject*), size_t... Rows>
void RegisterComponentAccessorRows(const char* managedClass, bool componentSide, std::index_sequence<Rows...>)
{
    auto registerRow = [&](const ComponentAccessorRow& row, MonoObject* (*binding)(MonoObject*)) {
        if (componentSide && !row.onComponent)
            return;
        RegisterBindingFunction((std::string(managedClass) + "::" + row.name).c_str(), binding);
    };
    (registerRow(kComponentAccessors[Rows], &ComponentAccessorBinding<GameObjectOf, Rows>), ...);
}

// Registers the accessors of "OrvexEngine.Component" (componentSide) or "OrvexEngine.GameObject";
// GameObjectOf converts `this` to its game object and raises when there is none.
template<GameObject& (*GameObjectOf)(MonoObject*)>
void RegisterComponentAccessors(const char* managedClass, bool componentSide)
{
    RegisterComponentAccessorRows<GameObjectOf>(managedClass, componentSide,
                                               std::make_index_sequence<std::size(kComponentAccessors)>());
}
