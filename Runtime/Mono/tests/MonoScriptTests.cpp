/*
 * Checks how a MonoScript resolves its managed class, fills its method cache and reports refused
 * methods, and how engine objects relate to their managed wrappers and serialized bytes. The
 * MonoScriptTest fixture installs a message table before a script is built, because the order of
 * that table decides which slot after kFirstMessageSlot belongs to which message. Refusals are
 * read back from the captured log through ScriptErrors. The serialization cases send an object
 * through Write and load the bytes into a fresh object with Read. The test environment must
 * already have loaded the script image, since the fixture classes are looked up there.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeTransfer.h"

namespace
{
MonoClass* FixtureClass(const char* name, const char* nameSpace = "ScriptFixtures")
{
    return mono_class_from_name(TestScriptImage(), nameSpace, name);
}

// Script errors while building a cache, without the sink's appended line break.
std::vector<std::string> ScriptErrors()
{
    // An entry counts as a script error if its mode is exactly 2052; other log entries are
    // skipped, so a case can compare the whole list without filtering. The order of the log is
    // kept.
    std::vector<std::string> errors;
    for (const CapturedLogEntry& entry : CapturedLog())
        if (entry.mode == 2052)
            errors.push_back(entry.message.substr(0, entry.message.size() - 1));
    return errors;
}

// Gives each case an empty log, a known message table and a place to leave the scripts it creates.
// Cases that need another table replace it at their start, before they build a script.
class MonoScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Captured entries outlive a case, so errors left by an earlier one would otherwise show
        // up in this one's list.
        ClearCaptured();
        // The position in this table is the offset from kFirstMessageSlot: OnApplicationFocus is
        // entry 1 and is looked up at kFirstMessageSlot + 1. Reordering the entries breaks the
        // cases that use these offsets. The first entry lacks kMessageSendToScripts, to show that
        // such a message keeps its slot but takes no method.
        SetScriptMessages({
            { "ForceRecreateCollider", 0, nullptr, 0 },
            { "OnApplicationFocus", kMessageParameterBool, nullptr, kMessageSendToScripts },
            { "OnApplicationPause", kMessageParameterBool, nullptr, kMessageSendToScripts },
            { "OnApplicationQuit", 0, nullptr, kMessageSendToScripts },
            { "OnBecameVisible", 0, nullptr, kMessageSendToScripts },
            { "OnLevelWasLoaded", kMessageParameterInt, nullptr, kMessageSendToScripts },
        });
    }

    // Builds a script for a fixture class and records it, so the case must not destroy the
    // returned object itself; TearDown does that.
    MonoScript* Script(const char* name, const char* nameSpace = "ScriptFixtures")
    {
        MonoScript* script = CreateMonoScriptFromClass(FixtureClass(name, nameSpace));
        created.push_back(script);
        return script;
    }

    void TearDown() override
    {
        // The scripts go first, while the message table they were built with is still installed.
        for (MonoScript* script : created)
            DestroyOneObject(script);
        SetScriptMessages({});
    }

    std::vector<MonoScript*> created;
};
}

TEST_F(MonoScriptTest, ScriptTypesFollowTheBaseClass)
{
    struct Case { const char* name; int type; };
    const Case cases[] = {
        { "Lifecycle", kScriptTypeMonoBehaviourDerived },
        { "Settings", kScriptTypeScriptableObjectDerived },
        { "Plain", kScriptTypeEditorScriptableObjectDerived },
        { "AbstractBehaviour", kScriptTypeClassIsAbstract },
    };
    // The type is known as soon as the script has been created from its class; no Rebuild is
    // needed here.
    for (const Case& c : cases)
        EXPECT_EQ(c.type, Script(c.name)->GetScriptType()) << c.name;

    // Starts from a script that did resolve, so the checks show that Rebuild discards the old type
    // and the old methods when the new name finds nothing.
    MonoScript* missing = Script("Lifecycle");
    missing->SetClassName("NoSuchClass");
    missing->Rebuild();
    EXPECT_EQ(kScriptTypeClassNotFound, missing->GetScriptType());
    EXPECT_TRUE(missing->GetMethodCache().empty());
}

TEST_F(MonoScriptTest, ClassesResolveByNameNamespaceAndAssembly)
{
    // A class named Lifecycle exists in ScriptFixtures as well, so the namespace has to take part
    // in the lookup to reach the right one.
    MonoScript* script = Script("Lifecycle", "ScriptFixtures.Nested");
    EXPECT_EQ("ScriptFixtures.Nested", script->GetNameSpace());
    // A find result of 0 pins the start of the assembly name and leaves open whether more text
    // follows.
    EXPECT_EQ(0u, script->GetAssemblyName().find("OrvexRuntimeScripts, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"));

    // A plain file name in place of the full assembly name must resolve to the same class after
    // Rebuild.
    script->SetAssemblyName("OrvexRuntimeScripts.dll");
    script->Rebuild();
    EXPECT_EQ(FixtureClass("Lifecycle", "ScriptFixtures.Nested"), script->GetClass());
    ASSERT_NE(nullptr, script->GetMethodCache()[kLateUpdate]);

    // The class name and the assembly stay as they were, so the failed lookup comes from the
    // changed namespace alone.
    script->SetNameSpace("");
    script->Rebuild();
    EXPECT_EQ(kScriptTypeClassNotFound, script->GetScriptType());
}

TEST_F(MonoScriptTest, FixedSlotsTakeTheRightMethodsAndCoroutines)
{
    MonoScript* script = Script("Lifecycle");
    const std::vector<MonoMethod*>& cache = script->GetMethodCache();
    // Asserted rather than expected, because the lines below index the cache and need it to have
    // its full size. The size is the fixed slots plus one per table entry, so six messages give
    // kFirstMessageSlot + 6.
    ASSERT_EQ((size_t)kFirstMessageSlot + GetScriptMessages().size(), cache.size());
    EXPECT_NE(nullptr, cache[kUpdate]);
    EXPECT_NE(nullptr, cache[kGUI]);
    // The coroutine form of Start has a slot of its own. It leaves kStart null, so a caller can
    // tell from the slot which form the class has.
    EXPECT_EQ(nullptr, cache[kStart]);
    EXPECT_NE(nullptr, cache[kCoroutineStart]);
    EXPECT_EQ(nullptr, cache[kFixedUpdate]) << "static methods are not script methods";
    EXPECT_EQ(nullptr, script->FindMethodByName("FixedUpdate"));
    // Passing over the static FixedUpdate is silent; it does not count as a refused method.
    EXPECT_TRUE(ScriptErrors().empty());
}

TEST_F(MonoScriptTest, RefusedFixedMethodsReportScriptErrors)
{
    // Update and LateUpdate are refused with an error, whereas Main is accepted as a coroutine and
    // merely lands in kCoroutineMain instead of kMain.
    MonoScript* script = Script("BadFixed");
    EXPECT_EQ(nullptr, script->GetMethodCache()[kUpdate]);
    EXPECT_EQ(nullptr, script->GetMethodCache()[kLateUpdate]);
    EXPECT_EQ(nullptr, script->GetMethodCache()[kMain]);
    EXPECT_NE(nullptr, script->GetMethodCache()[kCoroutineMain]);
    const std::vector<std::string> expected = {
        "Script error: Update() can not take parameters.",
        "Script error: LateUpdate() can not be a coroutine.",
    };
    // Comparing whole vectors also pins the number and the order of the errors, so an extra
    // message for Main would fail here.
    EXPECT_EQ(expected, ScriptErrors());
    // Goes through the unfiltered log: each entry has to name the script as its object and the
    // manager as its identifier, whatever its mode.
    for (const CapturedLogEntry& entry : CapturedLog())
    {
        EXPECT_EQ(script->GetInstanceID(), entry.instanceID);
        EXPECT_EQ(GetMonoManager().GetInstanceID(), entry.identifier);
    }
}

TEST_F(MonoScriptTest, SpecialMethodsCheckTheirParameters)
{
    MonoScript* special = Script("SpecialMethods");
    EXPECT_NE(nullptr, special->GetMethodCache()[kAudioFilterRead]);
    EXPECT_EQ(nullptr, special->GetMethodCache()[kRenderImageFilter]);
    // This single error belongs to OnRenderImage, which also proves that the accepted
    // OnAudioFilterRead reported nothing.
    EXPECT_EQ(std::vector<std::string>({ "Script error: OnRenderImage.\nThe function must have exactly 2 parameters.\n"
                                         "The function will be ignored." }),
              ScriptErrors());

    // Without this the error from the first script would still head the list compared below.
    ClearCaptured();
    MonoScript* wrong = Script("WrongAudioFilter");
    EXPECT_EQ(nullptr, wrong->GetMethodCache()[kAudioFilterRead]);
    EXPECT_EQ(std::vector<std::string>({ "Script error: OnAudioFilterRead.\nThe function parameters have to be of type: "
                                         "Single[] and Int32.\nThe function will be ignored." }),
              ScriptErrors());
}

TEST_F(MonoScriptTest, MessageMethodsAreAcceptedOrRefusedByTheirParameters)
{
    MonoScript* script = Script("Messages");
    const std::vector<MonoMethod*>& cache = script->GetMethodCache();
    // Offsets follow the table from SetUp: 0 is not meant for scripts, 1 and 2 are accepted, and 3
    // to 5 are refused for their parameters.
    EXPECT_EQ(nullptr, cache[kFirstMessageSlot + 0]) << "not a script message";
    EXPECT_NE(nullptr, cache[kFirstMessageSlot + 1]) << "System.Object takes any parameter";
    EXPECT_NE(nullptr, cache[kFirstMessageSlot + 2]);
    EXPECT_EQ(nullptr, cache[kFirstMessageSlot + 3]);
    EXPECT_EQ(nullptr, cache[kFirstMessageSlot + 4]);
    EXPECT_EQ(nullptr, cache[kFirstMessageSlot + 5]);

    std::vector<std::string> errors = ScriptErrors();
    // Three errors for four empty slots: the message not sent to scripts is left out without a
    // report. The count is asserted because the lines below index the vector.
    ASSERT_EQ(3u, errors.size());
    // The errors come in table order, so errors[0] belongs to offset 3, errors[1] to offset 4 and
    // errors[2] to offset 5.
    EXPECT_EQ("Script error: OnApplicationQuit\nThe message must have 0 or 1 parameters.\nThe message will be ignored.", errors[0]);
    EXPECT_EQ("Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored.", errors[1]);
    // Only the text before and after the type name is checked here; the name itself is left open.
    EXPECT_EQ(0u, errors[2].find("Script error: OnLevelWasLoaded\nThis message parameter has to be of type: "));
    EXPECT_NE(std::string::npos, errors[2].find("\nThe message will be ignored."));
}

TEST_F(MonoScriptTest, EngineClassParametersAcceptTheMessageClassAndItsBases)
{
    // The message carries a Transform: its bases and System.Object are accepted.
    SetScriptMessages({ { "OnTriggerEnter", ClassID(Transform), nullptr, kMessageSendToScripts } });
    struct Case { const char* script; bool accepted; };
    // Behaviour is refused because it is not a base of Transform, although both are components: a
    // method taking it could not receive the object that the message carries.
    const Case cases[] = {
        { "TriggerByComponent", true }, { "TriggerByObject", true }, { "TriggerBySystemObject", true },
        { "TriggerByBehaviour", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, Script(c.script)->GetMethodCache()[kFirstMessageSlot] != nullptr) << c.script;
    // The four scripts together leave one error, from TriggerByBehaviour. The type it names is the
    // one the message carries, not the one the method declared.
    EXPECT_EQ(std::vector<std::string>({ "Script error: OnTriggerEnter\nThis message parameter has to be of type: Transform\n"
                                         "The message will be ignored." }),
              ScriptErrors());
}

TEST_F(MonoScriptTest, DerivedMethodsHideTheirBases)
{
    MonoScript* script = Script("DerivedUpdater");
    MonoMethod* update = script->GetMethodCache()[kUpdate];
    ASSERT_NE(nullptr, update);
    // The slot has to hold the override, since both classes offer an Update. LateUpdate below
    // comes from BaseUpdater, which shows that inherited methods fill the slots the derived class
    // leaves open.
    EXPECT_EQ(FixtureClass("DerivedUpdater"), mono_method_get_class(update));
    EXPECT_EQ(FixtureClass("BaseUpdater"), mono_method_get_class(script->GetMethodCache()[kLateUpdate]));
}

TEST_F(MonoScriptTest, FindingScriptsDropsDestroyedEntries)
{
    // Run-time IDs fall, so the later script comes first in the set.
    MonoScript* second = Script("Settings");
    // Created without the Script helper because this case destroys it itself; on the created list,
    // TearDown would destroy it a second time.
    MonoScript* first = CreateMonoScriptFromClass(FixtureClass("Settings"));
    // The case depends on this order: the destroyed entry must be met before the live one, or the
    // search could end without reaching it.
    ASSERT_LT(first->GetInstanceID(), second->GetInstanceID());
    // The ID is taken now because the object cannot be asked after it is destroyed, while the
    // entry in the set is still found by ID.
    int firstID = first->GetInstanceID();
    DestroyOneObject(first);
    // The search meets the dead entry, goes on to the live script of the same class name, and
    // leaves the set without the dead entry, as the next check shows.
    EXPECT_EQ(second, GetMonoManager().FindScriptByClassName("Settings"));
    EXPECT_EQ(0u, GetMonoManager().GetScripts().count(PPtr<MonoScript>::FromInstanceID(firstID)));
    EXPECT_EQ(second, GetMonoManager().FindScriptByClass(FixtureClass("Settings")));
    EXPECT_EQ(nullptr, GetMonoManager().FindScriptByClassName("Absent"));
}

TEST_F(MonoScriptTest, GenericScriptClassesAreRecognised)
{
    // The metadata name of a generic class ends in a backtick and its number of type parameters,
    // so a class with one parameter is found under this name.
    EXPECT_TRUE(IsGenericOrInflatedClass(FixtureClass("Generic`1")));
    EXPECT_FALSE(IsGenericOrInflatedClass(FixtureClass("Lifecycle")));
}

TEST(TextAssetText, InvalidUtf8KeepsOnlyLowBytesUnlessRaw)
{
    TextAsset* text = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
    // The bytes C3 BC form one complete UTF-8 character, so the text is valid and stays unchanged.
    text->SetScriptTextDefault("ok \xC3\xBC");
    EXPECT_EQ("ok \xC3\xBC", text->GetScriptText());
    // The literal is split because a hex escape takes in as many hex digits as follow, and b and c
    // are hex digits. Here FF is never valid in UTF-8 and C3 lacks its second byte, so the filter
    // runs; it drops FF, 7F and C3 and leaves abc.
    text->SetScriptTextDefault("a\xFF" "b\x7F" "c\xC3");
    EXPECT_EQ("abc", text->GetScriptText());
    // With true as the second argument the same kind of invalid text is stored byte for byte.
    text->SetScriptText("a\xFF", true);
    EXPECT_EQ("a\xFF", text->GetScriptText());
    DestroyOneObject(text);
}

TEST(ManagedWrappers, ClassIDsBindToTheNearestManagedClass)
{
    MonoClass* object = GetMonoManager().GetBuiltinEngineClass("Object");
    EXPECT_EQ(object, GetMonoManager().GetClassForClassID(ClassID(Object)));
    // MonoManager gets the managed Object class, the nearest one in its chain of bases, whereas
    // the ID on the next line yields null instead of falling back to Object.
    EXPECT_EQ(object, GetMonoManager().GetClassForClassID(ClassID(MonoManager)));
    EXPECT_EQ(nullptr, GetMonoManager().GetClassForClassID(5000));
}

TEST(ManagedWrappers, ConnectOnceAndCompareAsNullWhenTheObjectIsGone)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
    int id = asset->GetInstanceID();
    MonoObject* wrapper = ObjectToManagedWrapper(asset);
    ASSERT_NE(nullptr, wrapper);
    // Asking again, by object or by instance ID, returns the same managed object, so references to
    // it can be compared directly.
    EXPECT_EQ(wrapper, ObjectToManagedWrapper(asset));
    EXPECT_EQ(wrapper, InstanceIDToManagedWrapper(id));
    EXPECT_EQ(id, AsWrapper(wrapper)->instanceID);
    EXPECT_EQ(asset, GetCachedPtrFromScriptingWrapper(wrapper));

    MonoClass* probe = FixtureClass("WrapperProbe");
    void* one[] = { wrapper };
    // Runs a static method of the probe class and unboxes its boolean result. A call that returns
    // no object reads as false.
    auto call = [&](const char* name, void** arguments) {
        MonoObject* result = CallStaticMonoMethodByName(probe, name, arguments);
        return result ? *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0 : false;
    };
    EXPECT_FALSE(call("IsNull", one));
    EXPECT_TRUE(call("Exists", one));

    // A second managed object of the same engine object compares equal.
    MonoObject* other = mono_object_new(mono_domain_get(), mono_object_get_class(wrapper));
    // mono_object_new runs no constructor, so the ID is the one thing filled in by hand. Same must
    // therefore succeed without a cached pointer in the second object.
    AsWrapper(other)->instanceID = id;
    void* two[] = { wrapper, other };
    EXPECT_TRUE(call("Same", two));

    // The pinned handle keeps the wrapper alive and in place after its engine object is gone, so
    // the checks below still look at a valid managed object.
    uint32_t pin = mono_gchandle_new(wrapper, true);
    DestroyOneObject(asset);
    // Destroying the engine object clears the pointer in the wrapper. The managed object lives on,
    // but from here it compares equal to null.
    EXPECT_EQ(nullptr, GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_TRUE(call("IsNull", one));
    EXPECT_FALSE(call("Exists", one));
    EXPECT_TRUE(call("EqualsText", one));
    EXPECT_TRUE(call("Same", two)) << "two dead wrappers are equal";
    MonoObject* hash = CallStaticMonoMethodByName(probe, "Hash", one);
    // The hash is still the instance ID after the engine object has died, so it does not change
    // during the wrapper's life.
    EXPECT_EQ(id, *static_cast<int*>(mono_object_unbox(hash)));
    mono_gchandle_free(pin);
}

TEST(ManagedWrappers, ADroppedWrapperIsReplacedByANewOne)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
    MonoObject* first = ObjectToManagedWrapper(asset);
    // Keeps the first wrapper from being collected. Otherwise its memory could be reused for the
    // second one, and comparing the two addresses would prove nothing.
    uint32_t pin = mono_gchandle_new(first, true);
    // Dropping the wrapper cuts both directions: the old managed object loses its pointer to the
    // asset, and the next request creates a new wrapper.
    asset->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(nullptr, GetCachedPtrFromScriptingWrapper(first));
    MonoObject* second = ObjectToManagedWrapper(asset);
    EXPECT_NE(first, second);
    EXPECT_EQ(asset, GetCachedPtrFromScriptingWrapper(second));
    mono_gchandle_free(pin);
    DestroyOneObject(asset);
}

TEST(ManagedWrappers, ScriptClassesMapToEngineClassIDs)
{
    EXPECT_EQ(ClassID(Object), ScriptingClassToClassID(GetMonoManager().GetBuiltinEngineClass("Object")));
    // The answer is -1 both for a script class without an engine class ID and for null, so callers
    // can pass a null class.
    EXPECT_EQ(-1, ScriptingClassToClassID(FixtureClass("Plain")));
    EXPECT_EQ(-1, ScriptingClassToClassID(nullptr));
}

namespace
{
// Serializes one object into a byte vector. The writer fills the local vector, so CompleteWriting
// has to run before the bytes are returned.
std::vector<uint8_t> Write(Object& object)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer transfer(writer, 0);
    object.TransferVirtual(transfer);
    transfer.CompleteWriting();
    return bytes;
}

// Counterpart of Write: the object is overwritten from the bytes, and the transfer is given their
// full size as its end.
void Read(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), 0);
    object.TransferVirtual(transfer);
    transfer.EndReading();
}

// Lists the direct children of the type tree as type and name, such as "string m_Name", and
// returns the root's version through the reference. Nested fields are not listed.
std::vector<std::string> FieldNames(Object& object, int& version)
{
    TypeTree root;
    BuildTypeTree(object, root, 0);
    version = root.m_Version;
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Type + " " + child.m_Name);
    return names;
}
}

TEST(ScriptSerialization, MonoScriptFieldsRoundTrip)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault));
    script->SetName("Mover");
    script->SetClassName("Mover");
    script->SetNameSpace("Game");
    script->SetAssemblyName("Assembly.dll");
    script->SetExecutionOrder(-5);
    std::vector<uint8_t> bytes = Write(*script);

    // The second object has had none of these values set, so what the checks find in it must come
    // from the bytes.
    MonoScript* copy = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault));
    Read(*copy, bytes);
    EXPECT_STREQ("Mover", copy->GetName());
    EXPECT_EQ("Mover", copy->GetClassName());
    EXPECT_EQ("Game", copy->GetNameSpace());
    EXPECT_EQ("Assembly.dll", copy->GetAssemblyName());
    EXPECT_EQ(-5, copy->GetExecutionOrder());
    EXPECT_EQ(kScriptTypeNotInitialized, copy->GetScriptType()) << "reading alone does not resolve the class";

    int version = 0;
    // The list fixes types, names and order of the serialized fields; moving or retyping a field
    // fails here even if a round trip would still succeed.
    EXPECT_EQ(std::vector<std::string>({ "string m_Name", "string m_Script", "string m_PathName", "SInt32 m_ExecutionOrder",
                                         "UInt32 m_PropertiesHash", "string m_ClassName", "string m_Namespace",
                                         "string m_AssemblyName", "bool m_IsEditorScript" }),
              FieldNames(*copy, version));
    EXPECT_EQ(4, version);
    DestroyOneObject(script);
    DestroyOneObject(copy);
}

TEST(ScriptSerialization, MonoManagerListsScriptsAndAssemblies)
{
    MonoManager& live = GetMonoManager();
    // Created before Write so that the live manager's set has this script in it when the bytes are
    // made.
    MonoScript* script = CreateMonoScriptFromClass(mono_class_from_name(TestScriptImage(), "ScriptFixtures", "Settings"));
    std::vector<uint8_t> bytes = Write(live);
    int version = 0;
    EXPECT_EQ(std::vector<std::string>({ "set m_Scripts", "vector m_AssemblyNames" }), FieldNames(live, version));
    EXPECT_EQ(2, version);

    // A second manager would take the slot; read into one and give the slot back.
    MonoManager* copy = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
    // This entry is not in the bytes. If reading merged into the set instead of replacing it, the
    // comparison with the live set would fail.
    copy->GetScripts().insert(PPtr<MonoScript>::FromInstanceID(12345));
    Read(*copy, bytes);
    EXPECT_EQ(live.GetAssemblyNames(), copy->GetAssemblyNames());
    EXPECT_EQ(live.GetScripts(), copy->GetScripts()) << "reading empties the set first";
    EXPECT_EQ(1u, copy->GetScripts().count(PPtr<MonoScript>(script)));
    DestroyOneObject(copy);
    // Done after the copy is destroyed, so that the slot ends up with the live manager, which
    // later cases reach through GetMonoManager.
    SetManagerByIndex(ManagerContext::kMonoManager, &live);
    DestroyOneObject(script);
}
