#pragma once
// Shared by the animation tests: a fixture with the animation manager and notification manager
// in their slots, clip builders, a component with animatable fields, and a stand-in renderer
// with the services that the renderer and material areas provide.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"

enum
{
    ClassID_AnimatedProbe = 211,
    ClassID_FakeRenderer = 25,
};

// A component with fields that float curves can drive.
class AnimatedProbe : public Component
{
    REGISTER_DERIVED_CLASS(AnimatedProbe, Component)
    DECLARE_OBJECT_SERIALIZE(AnimatedProbe)
public:
    AnimatedProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void AwakeFromLoad(int mode) override
    {
        if (mode == 0)
            ++m_Awakes;
    }

    float m_Value = 0.0F;
    bool m_Flag = false;
    int32_t m_Count = 0;
    int m_Awakes = 0;
};

template<class TransferFunction>
void AnimatedProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
}

// Stands in for the renderer base (class ID 25) in these tests.
class FakeRenderer : public Component
{
    REGISTER_DERIVED_CLASS(FakeRenderer, Component)
public:
    FakeRenderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // As the renderer base must: a dying renderer leaves the culling of its Animation.
    ~FakeRenderer() override
    {
        if (cullingAnimation)
            cullingAnimation->RemoveContainedRenderer(*this);
    }

    int materialCount = 1;
    bool visible = false;
    Animation* cullingAnimation = nullptr;
    // "material/kind/property/component" -> value.
    std::map<std::string, float> properties;
};

class FakeRendererServices : public AnimationRendererServices
{
public:
    int PropertyNameToID(const char* name) override;
    int GetMaterialCount(Component& renderer) override { return static_cast<FakeRenderer&>(renderer).materialCount; }
    void SetMaterialProperty(Component& renderer, int materialIndex, int kind, int propertyID, int component,
                             float value) override;
    bool IsVisibleInScene(Component& renderer) override { return static_cast<FakeRenderer&>(renderer).visible; }
    Animation* GetCullingAnimation(Component& renderer) override
    {
        return static_cast<FakeRenderer&>(renderer).cullingAnimation;
    }
    void SetCullingAnimation(Component& renderer, Animation* animation) override
    {
        static_cast<FakeRenderer&>(renderer).cullingAnimation = animation;
    }
    std::vector<std::string> names;
};

class AnimationTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    AnimationClip& NewClip(const std::string& name);
    Animation& AddAnimation(GameObject& go, std::vector<AnimationClip*> clips, AnimationClip* defaultClip = nullptr);
    GameObject& NewChild(GameObject& parent, const std::string& name);
    template<class T>
    T& Add(GameObject& go)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(component);
        component->AwakeFromLoad(4);
        return *component;
    }
    // Moves the frame clock and runs the manager's per-frame update.
    void Frame(double dt);

    FakeRendererServices m_Services;
};

// Curves from (time, value) pairs with zero slopes, or straight lines (slope from neighbours).
AnimationCurve FloatLine(std::vector<std::pair<float, float>> points);
AnimationCurveVec3 VectorLine(std::vector<std::pair<float, Vector3f>> points);
AnimationCurveQuat RotationSteps(std::vector<std::pair<float, Quaternionf>> points);
void AddPositionCurve(AnimationClip& clip, const std::string& path, AnimationCurveVec3 curve);
void AddRotationCurve(AnimationClip& clip, const std::string& path, AnimationCurveQuat curve);
void AddFloatCurve(AnimationClip& clip, const std::string& path, int classID, const std::string& attribute,
                   AnimationCurve curve);
void AddEvent(AnimationClip& clip, float time, const std::string& name);

// Events delivered to this recorder while a test installs it.
struct EventLog
{
    std::vector<std::string> fired;
    std::function<void(AnimationEvent&, AnimationState*, Component&)> onEvent;
    void Install();
    static void Uninstall();
};
