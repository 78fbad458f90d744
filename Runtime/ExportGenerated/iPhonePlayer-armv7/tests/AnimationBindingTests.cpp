/*
 * Checks the animation bindings from native code: clips, states and samples driven by scripts,
 * events delivered to script methods, curve fields of scripts passed through serialization, and
 * float curves bound to a script field. The helpers build clips, components and scripts natively,
 * and the tests then either let a managed fixture do the checking and return text, or call a
 * script method and compare the string it returns. Scripts are added to a GameObject and go away
 * with it, while clips are separate objects that a test destroys itself. Clips need their curves
 * in place before AwakeFromLoad, and a sampling test sets the state's time before it calls Sample.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Makes a clip whose position curve moves x from 0 to 2 over two seconds, so x equals the time in
// seconds. The curve record is left without a path. The caller owns the clip and destroys it after
// the GameObject that plays it.
AnimationClip& NewMoveClip(const char* name)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    Vector3Keyframe keys[] = {Vector3Keyframe(0.0F, Vector3f(0, 0, 0)), Vector3Keyframe(2.0F, Vector3f(2, 0, 0))};
    // The slopes follow the straight line between the keys, 2 units in 2 seconds, which gives 1 at
    // both ends and keeps the motion linear.
    keys[0].outSlope = keys[1].inSlope = Vector3f(1, 0, 0);
    Vector3Curve record;
    record.curve.SetKeys(keys, keys + 2);
    clip->GetPositionCurves().push_back(record);
    // Comes last so that the clip wakes with its name and curve already set.
    clip->AwakeFromLoad(4);
    return *clip;
}

// Automatic play is switched off so that a test alone decides when a state runs. The clip list may
// be empty and the default clip null, which the event test uses to get a bare component to fire
// from.
Animation& AddAnimation(GameObject& go, std::vector<AnimationClip*> clips, AnimationClip* defaultClip)
{
    Animation* animation = static_cast<Animation*>(Object::Produce(ClassID(Animation), 0, kMemBaseObject, kCreateObjectDefault));
    animation->SetPlayAutomatically(false);
    for (AnimationClip* clip : clips)
        animation->AddClipToList(clip);
    animation->SetClip(defaultClip);
    go.AddComponentInternal(animation);
    animation->AwakeFromLoad(4);
    return *animation;
}

// Lets the managed fixture add the component by class name, then turns the returned wrapper into
// its native object. The script belongs to the GameObject and is destroyed with it.
MonoBehaviour& AddScript(GameObject& go, const char* className)
{
    void* arguments[] = {ObjectToManagedWrapper(&go), MonoStringNew(className)};
    MonoObject* wrapper = CallFixture("AnimationSupport", "AddScript", arguments);
    return *static_cast<MonoBehaviour*>(ScriptingWrapperToObject(wrapper));
}

// Calls a method without parameters on the script instance. The method must return a string or
// nothing, because the result is cast to a MonoString unchecked; a null result becomes an empty
// string. An exception is caught in raised and reported as a failed expectation under the method's
// name.
std::string CallOn(MonoBehaviour& behaviour, const char* method)
{
    MonoMethod* found = mono_class_get_method_from_name(behaviour.GetClass(), method, 0);
    MonoObject* raised = nullptr;
    MonoObject* result = mono_runtime_invoke(found, behaviour.GetInstance(), nullptr, &raised);
    EXPECT_EQ(raised, nullptr) << method;
    return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

// Serializes the object to plain bytes. CompleteWriting has to run before the vector is returned,
// while the cache writer that fills it still exists.
std::vector<uint8_t> Write(Object& object)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer transfer(writer, 0);
    object.TransferVirtual(transfer);
    transfer.CompleteWriting();
    return bytes;
}

// Counterpart of Write, using the same flags value 0. The bytes should come from an object of the
// same script class, since they are applied through the target's own transfer.
void Read(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    object.TransferVirtual(transfer);
    transfer.EndReading();
}
} // namespace

TEST(AnimationBindings, CurvesFromScripts)
{
    EXPECT_EQ("", CallFixtureForString("AnimationCases", "Curves"));
}

// Both clips are in the list and b is the default, so the script has a default that is not simply
// the first entry.
TEST(AnimationBindings, AnimationsAndStatesFromScripts)
{
    GameObject& go = CreateGameObjectWithComponents("Animated", "Transform", nullptr);
    AnimationClip& a = NewMoveClip("a");
    AnimationClip& b = NewMoveClip("b");
    AddAnimation(go, {&a, &b}, &b);
    void* arguments[] = {ObjectToManagedWrapper(&go)};
    EXPECT_EQ("", CallFixtureForString("AnimationCases", "Animations", arguments));

    // The state is fetched before the Destroyed case runs, so that the script holds it from an
    // earlier call.
    MonoObject* kept = CallFixture("AnimationCases", "FirstState", arguments);
    void* destroyArguments[] = {ObjectToManagedWrapper(&go), kept};
    EXPECT_EQ("", CallFixtureForString("AnimationCases", "Destroyed", destroyArguments));

    void* sampleArguments[] = {ObjectToManagedWrapper(&go), ObjectToManagedWrapper(&a)};
    EXPECT_EQ("", CallFixtureForString("AnimationCases", "SampleClip", sampleArguments));
    DestroyObjectWithComponents(&go);
    // The clips are not components, so destroying the GameObject leaves them to be destroyed here.
    DestroyOneObject(&a);
    DestroyOneObject(&b);
}

// Fires one event after another at two receivers on the same GameObject, one of them disabled, and
// compares the text each script collected.
TEST(AnimationBindings, EventsReachScriptsByTheirSignature)
{
    GameObject& go = CreateGameObjectWithComponents("Receiver", "Transform", nullptr);
    GameObject& target = CreateGameObjectWithComponents("Target", "Transform", nullptr);
    MonoBehaviour& first = AddScript(go, "EventReceiver");
    MonoBehaviour& second = AddScript(go, "EventReceiver");
    second.SetEnabled(false);
    Animation& animation = AddAnimation(go, {}, nullptr);
    // The order of the rows matters, because each receiver appends to one string. OnObject is
    // there twice, once with no reference and once with the target; a null fill leaves the event's
    // parameters at their defaults.
    struct Case
    {
        const char* function;
        std::function<void(AnimationEvent&)> fill;
    } cases[] = {
        {"OnPlain", nullptr},
        {"OnInt", [](AnimationEvent& e) { e.intParameter = -7; }},
        {"OnFloat", [](AnimationEvent& e) { e.floatParameter = 0.25F; }},
        {"OnText", [](AnimationEvent& e) { e.data = "hello"; }},
        {"OnMood", [](AnimationEvent& e) { e.intParameter = 3; }},
        {"OnObject", nullptr},
        {"OnObject", [&](AnimationEvent& e) { e.objectReferenceParameter = PPtr<Object>(&target); }},
        {"OnEvent", nullptr},
        {"OnDouble", nullptr},
        {"OnTwo", nullptr},
        {"OnThrow", nullptr},
        {"Missing", nullptr},
    };
    for (const Case& c : cases)
    {
        // A new event for each row keeps the parameters of one case out of the next.
        AnimationEvent event;
        event.functionName = c.function;
        if (c.fill)
            c.fill(event);
        // The result is 1 for every row, even for a refused signature, a throwing method and a
        // missing one, so it does not tell whether a method ran.
        EXPECT_EQ(FireEvent(event, nullptr, animation), 1) << c.function;
        EXPECT_EQ(event.stateSender, nullptr);
    }
    // Mood 3 arrives as the enum name Angry. OnDouble, OnTwo and Missing leave no entry, and the
    // throwing method still leaves its own.
    const std::string expected = "plain;int:-7;float:0.25;text:hello;mood:Angry;object:null;object:Target;event:True;throw;";
    for (MonoBehaviour* behaviour : {&first, &second})
    {
        MonoClassField* field = mono_class_get_field_from_name(behaviour->GetClass(), "received");
        MonoString* text = nullptr;
        mono_field_get_value(behaviour->GetInstance(), field, &text);
        EXPECT_EQ(MonoStringToCpp(text), expected);  // the disabled one too
        // The events fired above were locals of the loop and are gone by now, so a managed event
        // that a script kept must no longer point at one.
        EXPECT_EQ(CallOn(*behaviour, "KeptEventPointerIsNull"), "True");
    }
    // The comparison with position 0 accepts text behind the message but none before it. One
    // refusal is due from each receiver, hence 2.
    int refusals = 0;
    for (const CapturedLogEntry& entry : CapturedLog())
        if (entry.message.find("Failed to call AnimationEvent OnDouble of class EventReceiver.\nThe function must have "
                               "either 0 or 1 parameters and the parameter can only be: string, float, int, enum, "
                               "Object and AnimationEvent.") == 0 && entry.mode == 1)
        {
            refusals++;
            EXPECT_EQ("Runtime/Animation/AnimationEvent", entry.file);
            EXPECT_EQ(140, entry.line);
            EXPECT_TRUE(entry.instanceID == first.GetInstanceID() || entry.instanceID == second.GetInstanceID());
        }
    EXPECT_EQ(refusals, 2);

    // With the GameObject inactive the same kind of call returns 0 instead of 1.
    go.Deactivate();
    AnimationEvent event;
    event.functionName = "OnPlain";
    EXPECT_EQ(FireEvent(event, nullptr, animation), 0);
    DestroyObjectWithComponents(&go);
    DestroyObjectWithComponents(&target);
}

// Takes a script with a curve field through writing, reading and type tree building, which must
// agree on the layout.
TEST(AnimationBindings, CurveFieldsOfScriptsSerializeInStep)
{
    GameObject& go = CreateGameObjectWithComponents("Holder", "Transform", nullptr);
    MonoBehaviour& source = AddScript(go, "CurveHolder");
    CallOn(source, "Fill");
    MonoBehaviour& empty = AddScript(go, "CurveHolder");
    EXPECT_EQ(CallOn(empty, "Describe"), "null pre 0 after 0");
    Write(empty);  // any transfer gives a null curve field a new curve
    EXPECT_EQ(CallOn(empty, "Describe"), "0 pre 8 after 0");

    MonoBehaviour& copy = AddScript(go, "CurveHolder");
    // If writing and reading took different numbers of bytes for the curve, whatever is read
    // behind it would be off. Getting back both keys and the value 7 shows that they kept pace.
    Read(copy, Write(source));
    EXPECT_EQ(CallOn(copy, "Describe"), "2(0,1)(2,3) pre 2 after 7");

    TypeTree tree;
    BuildTypeTree(source, tree, 0);
    const TypeTree* curve = tree.FindChild("curve");
    // Stops the test here on a missing node, because the next line dereferences it.
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_Type, "AnimationCurve");
    EXPECT_NE(tree.FindChild("curve.m_Curve.Array.data.inSlope"), nullptr);
    EXPECT_NE(tree.FindChild("after"), nullptr);
    DestroyObjectWithComponents(&go);
}

TEST(AnimationBindings, AReplacedScriptInstanceDropsItsFieldBinding)
{
    GameObject& go = CreateGameObjectWithComponents("Fields", "Transform", nullptr);
    MonoBehaviour& script = AddScript(go, "CurveHolder");
    PPtr<MonoScript> monoScript = script.GetScript();
    AnimationClip& clip = NewMoveClip("field");
    // The record names its target by class, field name and script, so the curve drives the field
    // after of CurveHolder.
    FloatCurve record;
    record.classID = ClassID(MonoBehaviour);
    record.attribute = "after";
    record.script = monoScript;
    Keyframe keys[] = {Keyframe(0.0F, 0.0F), Keyframe(2.0F, 4.0F)};
    // 4 units over 2 seconds give a slope of 2, so the field's value is twice the time.
    keys[0].outSlope = keys[1].inSlope = 2.0F;
    record.curve.SetKeys(keys, keys + 2);
    clip.GetFloatCurves().push_back(record);
    clip.AwakeFromLoad(4);
    Animation& animation = AddAnimation(go, {&clip}, nullptr);
    animation.PlayByName("field", 0);
    animation.FindStateByName("field")->SetTime(1.0F);
    animation.Sample();
    // One target is the clip's position curve and the other is the script field.
    ASSERT_EQ(animation.GetBindingTargets().size(), 2u);
    EXPECT_EQ(CallOn(script, "Describe"), "0 pre 8 after 2");

    // A new instance of the script: the next sample binds to it, never writing the old one.
    script.SetScript(monoScript, nullptr);
    // 1.5 seconds give 3. The time differs from the first sample, so the old value 2 could not
    // pass for a new write.
    animation.FindStateByName("field")->SetTime(1.5F);
    animation.Sample();
    EXPECT_EQ(CallOn(script, "Describe"), "0 pre 8 after 3");
    DestroyObjectWithComponents(&go);
    DestroyOneObject(&clip);
}
