/*
 * Sets up the scene the animation tests share, with builders for clips and curves and doubles that
 * record what animation writes. SetUp puts both managers in their slots and hands over the
 * fixture's renderer services; a test then builds objects, moves time with Frame, and reads the
 * values in FakeRenderer or the names in an EventLog. The services and the recorder are reached
 * through plain pointers, so TearDown has to detach them before the fixture goes away.
 */
#include "Runtime/Animation/tests/AnimationTestSupport.h"

#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

IMPLEMENT_CLASS(AnimatedProbe)
IMPLEMENT_OBJECT_SERIALIZE(AnimatedProbe)
IMPLEMENT_CLASS(FakeRenderer)

ORVEX_REGISTER_TEST_CLASS(AnimatedProbe)
ORVEX_REGISTER_TEST_CLASS(FakeRenderer)
ORVEX_REGISTER_TEST_CLASS(AnimationManager)
ORVEX_REGISTER_TEST_CLASS(NotificationManager)

namespace
{
int RegisterAnimationClass()
{
    return RegisterClassWithCallbacks<Animation>();
}
int RegisterClipClass()
{
    return RegisterClassWithCallbacks<AnimationClip>();
}
// Nothing reads these constants; they exist so that their initialisers add the registrations
// during static initialisation, before a test runs.
[[maybe_unused]] const int s_Animation = AddTestClassRegistration(&RegisterAnimationClass);
[[maybe_unused]] const int s_Clip = AddTestClassRegistration(&RegisterClipClass);

EventLog* gEventLog = nullptr;

int RecordEvent(AnimationEvent& event, AnimationState* state, Component& sender)
{
    if (gEventLog == nullptr)
        return 0;
    // The name is stored before the callback runs, so onEvent finds its own event as the last
    // entry of fired.
    gEventLog->fired.push_back(event.functionName);
    if (gEventLog->onEvent)
        gEventLog->onEvent(event, state, sender);
    return 1;
}
} // namespace

int FakeRendererServices::PropertyNameToID(const char* name)
{
    // IDs are the list index plus one, so 0 is never handed out: the first name gets 1, the second
    // 2, and asking for the first again gives 1.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return (int)i + 1;
    names.push_back(name);
    return (int)names.size();
}

void FakeRendererServices::SetMaterialProperty(Component& renderer, int materialIndex, int kind, int propertyID,
                                               int component, float value)
{
    // Turns the ID back into its name, so it must come from PropertyNameToID. Material 0, kind 1,
    // the ID of "_Tint" and component 3 give the key "0/1/_Tint/3"; a later write to that key
    // replaces the value.
    std::string key = std::to_string(materialIndex) + "/" + std::to_string(kind) + "/" + names[propertyID - 1] + "/" +
                      std::to_string(component);
    static_cast<FakeRenderer&>(renderer).properties[key] = value;
}

void AnimationTest::SetUp()
{
    GameObjectTest::SetUp();
    SetManagerByIndex(ManagerContext::kNotificationManager,
                      Object::Produce(ClassID(NotificationManager), 0, kMemDefault, kCreateObjectDefault));
    SetManagerByIndex(ManagerContext::kAnimationManager,
                      Object::Produce(ClassID(AnimationManager), 0, kMemDefault, kCreateObjectDefault));
    SetAnimationRendererServices(&m_Services);
}

void AnimationTest::TearDown()
{
    // A log local to the test body is gone by now, so its pointer is dropped before anything else
    // runs.
    EventLog::Uninstall();
    GameObjectTest::TearDown();
    std::vector<Object*> clips;
    Object::FindObjectsOfType(ClassID(AnimationClip), &clips);
    for (Object* clip : clips)
        DestroyOneObject(clip);
    DestroyOneObject(GetManagerByIndex(ManagerContext::kAnimationManager));
    DestroyOneObject(GetManagerByIndex(ManagerContext::kNotificationManager));
    // m_Services dies with the fixture, so the pointer to it must not outlast this call.
    SetAnimationRendererServices(nullptr);
    ClearAnimationBindingCache();
}

AnimationClip& AnimationTest::NewClip(const std::string& name)
{
    AnimationClip* clip = NewTestObject<AnimationClip>();
    clip->SetName(name.c_str());
    clip->AwakeFromLoad(4);
    return *clip;
}

Animation& AnimationTest::AddAnimation(GameObject& go, std::vector<AnimationClip*> clips, AnimationClip* defaultClip)
{
    Animation* animation = static_cast<Animation*>(Object::Produce(ClassID(Animation), 0, kMemBaseObject, kCreateObjectDefault));
    // Everything is set while the component is still detached, so attaching and waking see the
    // final clip list. Automatic play is off so that the test decides when playback starts.
    animation->SetPlayAutomatically(false);
    for (AnimationClip* clip : clips)
        animation->AddClipToList(clip);
    animation->SetClip(defaultClip);
    go.AddComponentInternal(animation);
    animation->AwakeFromLoad(4);
    return *animation;
}

GameObject& AnimationTest::NewChild(GameObject& parent, const std::string& name)
{
    GameObject& child = NewGameObject(name);
    child.GetTransform().SetParent(&parent.GetTransform(), 0);
    return child;
}

void AnimationTest::Frame(double dt)
{
    AdvanceGameTime(dt);
    GetAnimationManager().Update();
}

AnimationCurve FloatLine(std::vector<std::pair<float, float>> points)
{
    AnimationCurve curve;
    for (auto& p : points)
        curve.AddKey(Keyframe(p.first, p.second));
    // Slopes need the neighbouring keys, so they are filled in after all keys exist. Points (0,0),
    // (1,2), (3,2) give key 1 an inSlope of 2 and an outSlope of 0. Neighbouring times must
    // differ, because the gap is the divisor.
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        // Linear segments: each key's slopes follow its segments.
        Keyframe& key = curve.GetKey(i);
        if (i + 1 < curve.GetKeyCount())
            key.outSlope = (curve.GetKey(i + 1).value - key.value) / (curve.GetKey(i + 1).time - key.time);
        if (i > 0)
            key.inSlope = (key.value - curve.GetKey(i - 1).value) / (key.time - curve.GetKey(i - 1).time);
    }
    // GetKey gives out references, so the slopes above changed without the curve being told.
    curve.InvalidateCache();
    return curve;
}

AnimationCurveVec3 VectorLine(std::vector<std::pair<float, Vector3f>> points)
{
    std::vector<Vector3Keyframe> keys;
    for (size_t i = 0; i < points.size(); ++i)
    {
        Vector3Keyframe key(points[i].first, points[i].second);
        if (i + 1 < points.size())
            key.outSlope = (points[i + 1].second - points[i].second) / (points[i + 1].first - points[i].first);
        if (i > 0)
            key.inSlope = (points[i].second - points[i - 1].second) / (points[i].first - points[i - 1].first);
        keys.push_back(key);
    }
    AnimationCurveVec3 curve;
    curve.SetKeys(keys.data(), keys.data() + keys.size());
    return curve;
}

AnimationCurveQuat RotationSteps(std::vector<std::pair<float, Quaternionf>> points)
{
    std::vector<QuaternionKeyframe> keys;
    for (auto& p : points)
        keys.push_back(QuaternionKeyframe(p.first, p.second));
    AnimationCurveQuat curve;
    curve.SetKeys(keys.data(), keys.data() + keys.size());
    return curve;
}

void AddPositionCurve(AnimationClip& clip, const std::string& path, AnimationCurveVec3 curve)
{
    clip.GetPositionCurves().push_back(Vector3Curve{path, curve, 0});
    clip.AwakeFromLoad(4);
}

void AddRotationCurve(AnimationClip& clip, const std::string& path, AnimationCurveQuat curve)
{
    clip.GetRotationCurves().push_back(QuaternionCurve{path, curve, 0});
    clip.AwakeFromLoad(4);
}

void AddFloatCurve(AnimationClip& clip, const std::string& path, int classID, const std::string& attribute,
                   AnimationCurve curve)
{
    FloatCurve record;
    record.path = path;
    record.attribute = attribute;
    record.classID = classID;
    record.curve = curve;
    clip.GetFloatCurves().push_back(record);
    clip.AwakeFromLoad(4);
}

void AddEvent(AnimationClip& clip, float time, const std::string& name)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = name;
    clip.GetEvents().push_back(event);
    clip.AwakeFromLoad(4);
}

void EventLog::Install()
{
    // Only the address is kept: the log must live until Uninstall, and a second Install takes over
    // from the first.
    gEventLog = this;
    SetAnimationEventDispatch(&RecordEvent);
}

void EventLog::Uninstall()
{
    gEventLog = nullptr;
    SetAnimationEventDispatch(nullptr);
}
