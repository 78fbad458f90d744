/*
 * Declares small component classes that can be added, cloned and destroyed without physics,
 * rendering or audio behind them. The class hierarchy is what counts: abstract bases let tests ask
 * for a component that cannot be created, and classes derived from Linker carry serialized data
 * and log their wake-up. The behaviours share a base whose manager hooks are empty.
 */
#pragma once
// Stand-ins, under their registered names, for the engine classes whose rules the
// utilities, the requirement tables and the cloning apply.

#include <string>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"

enum
{
    ClassID_Linker = 213,
    ClassID_AudioLowPassFilter = 214,
};

// A component with a serialized label and one reference; its wake-up is logged in
// the recorder's event log as "label:Awake<mode>".
class Linker : public Component
{
    REGISTER_DERIVED_CLASS(Linker, Component)
    DECLARE_OBJECT_SERIALIZE(Linker)
public:
    Linker(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void AwakeFromLoad(int mode) override;

    std::string m_Label;
    PPtr<Object> m_Target;
};

// Being a Linker, it also has a serialized label and reference and logs its wake-up, which lets
// tests follow an automatically added body.
class Rigidbody : public Linker
{
    REGISTER_DERIVED_CLASS(Rigidbody, Linker)
public:
    Rigidbody(MemLabelId label, ObjectCreationMode mode) : Linker(label, mode) {}
};

class MonoBehaviour : public Linker
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Linker)
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode) : Linker(label, mode) {}
};

// Registered as abstract, so it can be named as a base class but not created. HingeJoint is the
// concrete form.
class Joint : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Joint, Component)
public:
    Joint(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

class HingeJoint : public Joint
{
    REGISTER_DERIVED_CLASS(HingeJoint, Joint)
public:
    HingeJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}
};

// Abstract as well. Asking to add it by its class ID gives the error that tells the caller to pick
// a derived class.
class Collider : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Collider, Component)
public:
    Collider(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

class BoxCollider : public Collider
{
    REGISTER_DERIVED_CLASS(BoxCollider, Collider)
public:
    BoxCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
};

// Behaviours that join nothing.
class QuietBehaviour : public Behaviour
{
public:
    QuietBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Enabling or disabling such a behaviour enters it in no update list, so no manager is needed
    // for it.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// MACRO selects the concrete or the abstract registration. BASE is used both as the C++ base and
// as the registered parent, so the macro suits classes for which the two are the same.
#define ORVEX_QUIET_BEHAVIOUR(CLASS, BASE, MACRO)                                     \
    class CLASS : public BASE                                                       \
    {                                                                               \
        MACRO(CLASS, BASE)                                                          \
    public:                                                                         \
        CLASS(MemLabelId label, ObjectCreationMode mode) : BASE(label, mode) {}    \
    };

class Camera : public QuietBehaviour
{
    // The registered parent is Behaviour, although the C++ base is QuietBehaviour. The helper
    // class has no class ID, so it must not appear in the registered hierarchy.
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
public:
    Camera(MemLabelId label, ObjectCreationMode mode) : QuietBehaviour(label, mode) {}
};

class GUILayer : public QuietBehaviour
{
    REGISTER_DERIVED_CLASS(GUILayer, Behaviour)
public:
    GUILayer(MemLabelId label, ObjectCreationMode mode) : QuietBehaviour(label, mode) {}
};

// Gives the source and the listener a common abstract parent, registered under Behaviour for the
// same reason as Camera.
class AudioBehaviour : public QuietBehaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : QuietBehaviour(label, mode) {}
};

ORVEX_QUIET_BEHAVIOUR(AudioSource, AudioBehaviour, REGISTER_DERIVED_CLASS)
ORVEX_QUIET_BEHAVIOUR(AudioListener, AudioBehaviour, REGISTER_DERIVED_CLASS)

class AudioLowPassFilter : public QuietBehaviour
{
    REGISTER_DERIVED_CLASS(AudioLowPassFilter, Behaviour)
public:
    AudioLowPassFilter(MemLabelId label, ObjectCreationMode mode) : QuietBehaviour(label, mode) {}
};
