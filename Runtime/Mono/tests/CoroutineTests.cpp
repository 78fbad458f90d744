/*
 * Drives script coroutines through frames run by hand and compares the journal that the fixture
 * scripts write with the expected order of steps. CoroutineTest registers the managed bindings,
 * installs a manual clock and puts a CoroutineRunner on a game object; Frames then runs the
 * managers' updates and delayed-call passes and joins what each frame journaled. Taking the
 * journal or clearing the captured log starts the next expectation afresh, so the order of those
 * calls matters. TearDown compares the live coroutine records with the count taken in SetUp.
 * CoroutineStepTest silences that runner and compares the engine's steps with MoveNext invoked by
 * hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// An operation that is finished when the test says so. Setting done changes only what IsDone and
// GetProgress report; a coroutine already waiting goes on when the test calls InvokeCompletion.
class TestOperation : public AsyncOperation
{
public:
    bool done = false;
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
};

// The collector scans thread stacks conservatively: a stale pointer to a managed object, left in
// a slot that the test's calls wrote and the collection's own frames reuse without writing, keeps
// it alive. Zeroing the stack below this frame first leaves the collection only live pointers.
__attribute__((noinline)) void ScrubStack()
{
    char area[256 * 1024];
    // A plain memset of an array that is never read could be optimized away; explicit_bzero is
    // guaranteed to write.
    explicit_bzero(area, sizeof(area));
}

MonoBehaviour* BehaviourOf(MonoObject* wrapper)
{
    return static_cast<MonoBehaviour*>(AsWrapper(wrapper)->cachedPtr);
}

// Gives the memory right behind the object header as a T. The caller must know that the class's
// first field has that type; the operation helpers keep their native pointer there, and the
// reference lets NewManagedOperation write it too.
template<class T>
T& FirstField(MonoObject* object)
{
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(object) + sizeof(MonoObject));
}

// The bindings the scripts here call; the managed API's own registration lives with the bindings.
MonoObject* StartCoroutineBinding(MonoObject* self, MonoString* name, MonoObject* value)
{
    return BehaviourOf(self)->StartCoroutineManaged(MonoStringToCpp(name).c_str(), value);
}

MonoObject* StartCoroutineAutoBinding(MonoObject* self, MonoObject* routine)
{
    return BehaviourOf(self)->StartCoroutineFromEnumerator(routine);
}

void ReleaseCoroutineBinding(MonoObject* self)
{
    Coroutine::CleanupCoroutineFromManaged(GetCoroutineOfManagedObject(self));
}

// Gives back the reference that NewManagedOperation took for the managed object; an object that
// never got an operation has nothing to release.
void AsyncOperationDestroyBinding(MonoObject* self)
{
    if (AsyncOperation* operation = FirstField<AsyncOperation*>(self))
        operation->Release();
}

MonoBoolean AsyncOperationIsDoneBinding(MonoObject* self)
{
    AsyncOperation* operation = FirstField<AsyncOperation*>(self);
    return operation && operation->IsDone();
}

class CoroutineTest : public testing::Test
{
protected:
    // The fixture scripts reach native code through these names, so they are registered before any
    // test adds a script.
    static void SetUpTestSuite()
    {
        mono_add_internal_call("OrvexEngine.MonoBehaviour::StartCoroutine", reinterpret_cast<const void*>(StartCoroutineBinding));
        mono_add_internal_call("OrvexEngine.MonoBehaviour::StartCoroutine_Auto", reinterpret_cast<const void*>(StartCoroutineAutoBinding));
        mono_add_internal_call("OrvexEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(ReleaseCoroutineBinding));
        mono_add_internal_call("OrvexEngine.AsyncOperation::InternalDestroy", reinterpret_cast<const void*>(AsyncOperationDestroyBinding));
        mono_add_internal_call("OrvexEngine.AsyncOperation::get_isDone", reinterpret_cast<const void*>(AsyncOperationIsDoneBinding));
    }

    void SetUp() override
    {
        ClearCaptured();
        InstallManualTimeManagers(m_Clock);
        // Counted before the runner exists, so that TearDown can tell records this test left
        // behind from those already alive.
        m_LiveRecordsBefore = Coroutine::CountLiveRecords();
        GameObject& go = CreateGameObjectWithComponents("runner", "Transform", nullptr);
        m_GameObject = &go;
        m_GameObjectID = go.GetInstanceID();
        m_Runner = AddScript(go, "CoroutineRunner");
        ASSERT_NE(nullptr, m_Runner);
        // One frame gets the runner past its start, and taking the journal drops what it wrote
        // meanwhile, so each test begins with an empty one.
        RunFrame();
        Journal();
    }

    void TearDown() override
    {
        // A test may have destroyed the game object already; only its ID is safe to look at.
        if (Object* go = Object::IDToPointer(m_GameObjectID))
            DestroyObjectWithComponents(go, true);
        EXPECT_EQ(m_LiveRecordsBefore, LiveRecordsWithoutManagedHandles()) << "records left behind";
        // The scripts go only after the components that ran them were destroyed above.
        for (MonoScript* script : m_Scripts)
            DestroyOneObject(script);
        DestroyOneObject(GetManagerByIndex(ManagerContext::kDelayedCallManager));
        DestroyOneObject(GetManagerByIndex(ManagerContext::kTimeManager));
    }

    // Managed Coroutine objects keep finished records until their finalizers run.
    int LiveRecordsWithoutManagedHandles()
    {
        // Each round collects and then sleeps, because Mono runs finalizers on a thread of their
        // own and a record goes only after its finalizer. The limit of 100 rounds turns a real
        // leak into a failed comparison in TearDown instead of an endless loop.
        for (int i = 0; i < 100 && Coroutine::CountLiveRecords() != m_LiveRecordsBefore; i++)
        {
            ScrubStack();
            mono_gc_collect(mono_gc_max_generation());
            Thread::Sleep(0.01);
        }
        return Coroutine::CountLiveRecords();
    }

    // Makes a new script object for every component and keeps it in m_Scripts for TearDown to
    // destroy. The runner's is added first, so it is m_Scripts.front().
    MonoBehaviour* AddScript(GameObject& go, const char* className)
    {
        MonoScript* script = CreateMonoScriptFromClass(mono_class_from_name(TestScriptImage(), "ScriptFixtures", className));
        script->SetName(className);
        m_Scripts.push_back(script);
        return static_cast<MonoBehaviour*>(AddComponent(go, ClassID(MonoBehaviour), script, nullptr));
    }

    // The script part of one player-loop frame, with the delayed-call passes where the loop has them.
    void RunFrame()
    {
        // A frame lasts half a second: a wait of 0.4 is due in the next frame, a wait of 1.0 in
        // the second one. The order of the passes is what the expected strings spell out: fixed
        // waits end after F, null and timed waits between U and L, end-of-frame waits after L.
        m_Clock.now += 0.5;
        GetTimeManager().UpdateClocks();
        GetFixedBehaviourManager().Update();
        GetDelayedCallManager().Update(kDelayedCallFixedStep);
        GetBehaviourManager().Update();
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
        GetLateBehaviourManager().Update();
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
        GetDelayedCallManager().Update(kDelayedCallFrameEnd);
    }

    // Joins the journals of consecutive frames with bars, so that "F,U,step2,L | F,U,L" means a
    // step in the first frame and none in the second.
    std::string Frames(int count)
    {
        std::string seen;
        for (int i = 0; i < count; i++)
        {
            RunFrame();
            seen += (i ? " | " : "") + Journal();
        }
        return seen;
    }

    // Takes the entries written since the last call and leaves the journal empty. Tests also call
    // it without using the result, to drop entries that the next expectation should not see.
    static std::string Journal()
    {
        MonoClass* journal = mono_class_from_name(TestScriptImage(), "ScriptFixtures", "Journal");
        return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethodByName(journal, "Take", nullptr)));
    }

    MonoObject* Box(float value)
    {
        return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
    }

    MonoObject* BoxString(const char* text) { return reinterpret_cast<MonoObject*>(MonoStringNew(text)); }

    // For a field of reference type mono_field_set_value takes the object pointer itself, not the
    // address of a value, so this helper does not suit fields of value types. Null clears the
    // field.
    void SetField(const char* name, MonoObject* value)
    {
        mono_field_set_value(m_Runner->GetInstance(), mono_class_get_field_from_name(m_Runner->GetClass(), name), value);
    }

    // Starts the runner's CountThree on an enumerator that only the coroutine holds; the weak
    // handle tells whether anything still does.
    __attribute__((noinline)) uint32_t StartCountingThree(const std::string& tag)
    {
        // Staying out of line keeps the enumerator's pointer in a frame that has ended when the
        // test collects, where ScrubStack can overwrite it. Inlined, it could linger in the test's
        // own frame and hold the enumerator.
        MonoMethod* method = mono_class_get_method_from_name(m_Runner->GetClass(), "CountThree", 1);
        void* arguments[] = { MonoStringNew(tag.c_str()) };
        MonoObject* exception = nullptr;
        MonoObject* enumerator = mono_runtime_invoke(method, m_Runner->GetInstance(), arguments, &exception);
        EXPECT_EQ(nullptr, exception);
        // Made without tracking resurrection, the handle's target reads as null as soon as the
        // enumerator is found dead.
        uint32_t weak = mono_gchandle_new_weakref(enumerator, false);
        m_Runner->StartCoroutineFromEnumerator(enumerator);
        return weak;
    }

    MonoObject* NewManagedOperation(TestOperation* operation)
    {
        MonoObject* managed = mono_object_new(mono_domain_get(), GetCoreManagedClasses()->asyncOperation);
        // The managed object gets a reference of its own, which its destroy binding gives back.
        // The test's own Release therefore does not take the operation away from a managed object
        // that is still waiting for its finalizer.
        operation->Retain();
        FirstField<AsyncOperation*>(managed) = operation;
        return managed;
    }

    ManualTimeClock m_Clock;
    GameObject* m_GameObject = nullptr;
    int m_GameObjectID = 0;
    MonoBehaviour* m_Runner = nullptr;
    std::vector<MonoScript*> m_Scripts;
    int m_LiveRecordsBefore = 0;
};
}

TEST_F(CoroutineTest, TheFirstStepRunsInsideTheStartCallAndNullResumesAfterUpdateOfTheNextFrame)
{
    Coroutine* record = m_Runner->StartCoroutineByName("YieldNullTwice", nullptr);
    EXPECT_NE(nullptr, record);
    EXPECT_EQ("step1", Journal());
    // Each null wait ends in the delayed pass between Update and LateUpdate. The third frame shows
    // that nothing is scheduled after the last step.
    EXPECT_EQ("F,U,step2,L | F,U,step3,L | F,U,L", Frames(3));
    EXPECT_TRUE(m_Runner->GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, ACoroutineThatNeverYieldsLeavesNoRecord)
{
    EXPECT_EQ(nullptr, m_Runner->StartCoroutineByName("NoYield", nullptr));
    EXPECT_EQ("ran", Journal());
    EXPECT_TRUE(m_Runner->GetActiveCoroutines().empty());
    // No collection is needed before counting: the coroutine ended within the start call, so no
    // managed handle was given out that could keep its record.
    EXPECT_EQ(m_LiveRecordsBefore, Coroutine::CountLiveRecords());

    // A method that does not return an enumerator is simply called; it has its effect but gives no
    // coroutine.
    EXPECT_EQ(nullptr, m_Runner->StartCoroutineByName("NotACoroutine", nullptr));
    EXPECT_EQ("plain", Journal());
}

TEST_F(CoroutineTest, AStartMethodThatIsACoroutineRunsAsOne)
{
    AddScript(*m_GameObject, "CoroutineStart");
    // The first step comes in the pass after the fixed update. The pass after Update in the same
    // frame does not resume it, as a null wait lasts until the next frame.
    EXPECT_EQ("F,start1,U,L | F,U,start2,L", Frames(2)) << "Start runs in the first delayed pass after being added";
}

TEST_F(CoroutineTest, YieldInstructionsResumeWhereTheyBelong)
{
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* frames;
    };
    // With frames of 0.5 a wait of 1.0 ends in the second frame and a wait of 0 in the first.
    // Three frames also run each case to its end, so the next one starts with nothing pending. The
    // boxed arguments stay alive because the collector finds them in this array on the stack.
    const Case cases[] = {
        { "WaitSeconds", Box(1.0f), "F,U,L | F,U,after,L | F,U,L" },
        { "WaitSeconds", Box(0.0f), "F,U,after,L | F,U,L | F,U,L" },
        { "WaitFixed", nullptr, "F,fixed,U,L | F,U,L | F,U,L" },
        { "WaitEnd", nullptr, "F,U,L,end | F,U,L | F,U,L" },
    };
    for (const Case& c : cases)
    {
        m_Runner->StartCoroutineByName(c.method, c.argument);
        EXPECT_EQ("before", Journal()) << c.method;
        EXPECT_EQ(c.frames, Frames(3)) << c.method;
    }
}

// Only their coroutines hold the enumerators. The second round starts after the first one's
// coroutines finished, in part on what held theirs: a collection that moves the enumerators finds
// each, and those of both rounds are let go once their coroutines finish.
TEST_F(CoroutineTest, EnumeratorsAreHeldWhileTheirCoroutinesRunAndLetGoOnceFinished)
{
    const int kCoroutines = 70;
    std::vector<uint32_t> weak[2];
    for (int round = 0; round < 2; round++)
    {
        std::string started, steps[2];
        for (int i = 0; i < kCoroutines; i++)
        {
            // In round 0 the first tag is "r0c0-": the start calls journal "r0c0-1", and the two
            // frames after them "r0c0-2" and "r0c0-3". The tags differ across rounds and
            // coroutines, so a step run on the wrong enumerator or in the wrong order shows in the
            // comparison.
            const std::string tag = "r" + std::to_string(round) + "c" + std::to_string(i) + "-";
            weak[round].push_back(StartCountingThree(tag));
            started += (i ? "," : "") + tag + "1";
            // The later steps carry a leading comma because they follow the U of their frame.
            for (int step = 0; step < 2; step++)
                steps[step] += "," + tag + std::to_string(step + 2);
        }
        EXPECT_EQ(started, Journal());
        ScrubStack();
        // Both collections run while all 70 coroutines wait for their second step, first of the
        // youngest generation and then of all, so an enumerator that nothing held would be gone
        // before the frames below.
        mono_gc_collect(0);
        mono_gc_collect(mono_gc_max_generation());
        EXPECT_EQ("F,U" + steps[0] + ",L | F,U" + steps[1] + ",L | F,U,L", Frames(3)) << "round " << round;
        EXPECT_TRUE(m_Runner->GetActiveCoroutines().empty());
    }
    // The collector scans stacks conservatively: a few tries let stale words go.
    auto held = [&] {
        // Counts the enumerators still alive in both rounds; the handle of a collected one gives
        // null.
        int count = 0;
        for (const std::vector<uint32_t>& handles : weak)
            for (uint32_t handle : handles)
                count += mono_gchandle_get_target(handle) != nullptr;
        return count;
    };
    for (int i = 0; i < 100 && held() != 0; i++)
    {
        ScrubStack();
        mono_gc_collect(mono_gc_max_generation());
    }
    EXPECT_EQ(0, held());
    // Weak handles are not freed with their targets, so the test gives back all 140.
    for (const std::vector<uint32_t>& handles : weak)
        for (uint32_t handle : handles)
            mono_gchandle_free(handle);
}

TEST_F(CoroutineTest, WaitingForAnotherCoroutineResumesInItsLastStep)
{
    m_Runner->StartCoroutineByName("Outer", nullptr);
    EXPECT_EQ("outer1,inner1", Journal());
    // The outer coroutine goes on in the very pass in which the inner one ends, not a frame later.
    EXPECT_EQ("F,U,inner2,outer2,L | F,U,L", Frames(2));

    m_Runner->StartCoroutineByName("WaitFinished", nullptr);
    EXPECT_EQ("quick,null handle,inner1", Journal()) << "a coroutine done in its first step gives no handle";
    EXPECT_EQ("F,U,inner2,went on,L", Frames(1));
}

TEST_F(CoroutineTest, ASecondWaiterIsWarnedAndNeverResumes)
{
    m_Runner->StartCoroutineByName("StartShared", nullptr);
    m_Runner->StartCoroutineByName("WaitShared", BoxString("A"));
    // Clearing here leaves only what the second waiter causes, so the log can be checked for
    // exactly one entry.
    ClearCaptured();
    m_Runner->StartCoroutineByName("WaitShared", BoxString("B"));
    EXPECT_EQ("inner1,A waits,B waits", Journal());
    ASSERT_EQ(1u, CapturedLog().size());
    // A find result of 0 means that the message begins with this text; whatever follows it is left
    // open.
    EXPECT_EQ(0u, CapturedLog()[0].message.find("Another coroutine is already waiting for this coroutine!\n"
                                                 "Currently only one coroutine can wait for another coroutine!"));
    EXPECT_EQ(4, CapturedLog()[0].mode);
    EXPECT_EQ(m_Runner->GetInstanceID(), CapturedLog()[0].instanceID);
    EXPECT_EQ("F,U,inner2,A resumed,L | F,U,L", Frames(2));

    m_Runner->StartCoroutineByName("WaitShared", BoxString("C"));
    EXPECT_EQ("C waits,C resumed", Journal()) << "a finished coroutine lets its waiter go on at once";
    // A managed Coroutine keeps its finished record until it is finalized, so the field lets go of
    // it before TearDown counts.
    SetField("shared", nullptr);
}

TEST_F(CoroutineTest, AnAsynchronousOperationResumesOnCompletionAndOnlyOneCoroutineMayYieldIt)
{
    TestOperation* operation = new TestOperation();
    SetField("operation", NewManagedOperation(operation));
    m_Runner->StartCoroutineByName("WaitOperation", BoxString("A"));
    EXPECT_TRUE(operation->HasCompletionCallback());

    ClearCaptured();
    m_Runner->StartCoroutineByName("WaitOperation", BoxString("B"));
    EXPECT_TRUE(CapturedLogContains("This asynchronous operation is already being yielded from another coroutine. "
                                    "An asynchronous operation can only be yielded once."));
    EXPECT_EQ("A waits,B waits", Journal());
    // The refused coroutine is not left hanging: it resumes as after a null wait, while the
    // operation is unfinished and A still waits for it.
    EXPECT_EQ("F,U,B done,L | F,U,L", Frames(2)) << "the second one goes on in the next frame";

    operation->done = true;
    // No frame runs between this call and the journal check, so the waiting coroutine is resumed
    // inside the call itself. Its callback is gone afterwards.
    operation->InvokeCompletion();
    EXPECT_EQ("A done", Journal());
    EXPECT_FALSE(operation->HasCompletionCallback());

    // A finished operation resumes a coroutine in the next frame.
    m_Runner->StartCoroutineByName("WaitOperation", BoxString("C"));
    EXPECT_EQ("C waits", Journal());
    EXPECT_EQ("F,U,C done,L", Frames(1));
    // Drops the test's own reference; the managed object still holds the one taken in
    // NewManagedOperation.
    operation->Release();
    SetField("operation", nullptr);
}

TEST_F(CoroutineTest, StoppingByNameCancelsDelayedStepsButNotCoroutineWaits)
{
    m_Runner->StartCoroutineByName("WaitSeconds", Box(1.0f));
    m_Runner->StartCoroutineByName("Outer", nullptr);
    Journal();
    // WaitSeconds has its next step among the delayed calls, where a stop by name finds it. Outer
    // waits for another coroutine and has no delayed step to cancel, so it still finishes. Two
    // frames make up the full 1.0, so a WaitSeconds that had survived would journal its step in
    // the second.
    m_Runner->StopCoroutine("WaitSeconds");
    m_Runner->StopCoroutine("Outer");
    EXPECT_EQ("F,U,inner2,outer2,L | F,U,L", Frames(2));

    m_Runner->StartCoroutineByName("YieldNullTwice", nullptr);
    m_Runner->StartCoroutineByName("Outer", nullptr);
    Journal();
    // Unlike a stop by name, this also ends the coroutine that waits for another one.
    m_Runner->StopAllCoroutines();
    EXPECT_TRUE(m_Runner->GetActiveCoroutines().empty());
    EXPECT_EQ("F,U,L | F,U,L", Frames(2));
}

// A stop by name cancels the delayed steps of its own behaviour's coroutines of the name only,
// and leaves everything else scheduled; restarting at once (stop, then start) leaves one running.
TEST_F(CoroutineTest, StoppingByNameTouchesOnlyThatBehavioursCoroutinesOfTheName)
{
    GameObject& otherGo = CreateGameObjectWithComponents("other", "Transform", nullptr);
    MonoBehaviour* other = AddScript(otherGo, "CoroutineRunner");
    ASSERT_NE(nullptr, other);
    RunFrame();
    Journal();

    // A wait of 0.4 is over in the next frame of 0.5, so one frame is enough to see whether it was
    // cancelled.
    other->StartCoroutineByName("WaitSeconds", Box(0.4f));
    m_Runner->StartCoroutineByName("YieldNullTwice", nullptr);
    EXPECT_EQ("before,step1", Journal());
    // Each name is asked of the behaviour that is not running it, so all of the steps must still
    // come. Both runners journal their messages, hence the doubled letters.
    m_Runner->StopCoroutine("WaitSeconds");
    m_Runner->StopCoroutine("Inner");
    other->StopCoroutine("YieldNullTwice");
    EXPECT_EQ("F,F,U,U,step2,after,L,L | F,F,U,U,step3,L,L", Frames(2)) << "no stop found its name";

    m_Runner->StartCoroutineByName("WaitSeconds", Box(0.4f));
    other->StartCoroutineByName("WaitSeconds", Box(0.4f));
    Journal();
    m_Runner->StopCoroutine("WaitSeconds");
    // The second stop finds nothing left on its own behaviour and must not reach the other one's
    // coroutine of the same name.
    m_Runner->StopCoroutine("WaitSeconds");
    EXPECT_EQ("F,F,U,U,after,L,L", Frames(1)) << "only the other behaviour's went on";

    // Both starts journal "before" as their first step runs at once, but only the second still has
    // a delayed step. Two "after" entries would mean that the stop missed the first; none, that
    // the new start was cancelled too.
    m_Runner->StartCoroutineByName("WaitSeconds", Box(0.4f));
    m_Runner->StopCoroutine("WaitSeconds");
    m_Runner->StartCoroutineByName("WaitSeconds", Box(0.4f));
    EXPECT_EQ("before,before", Journal());
    EXPECT_EQ("F,F,U,U,after,L,L", Frames(1)) << "the restarted one alone";
    // TearDown destroys only the runner's game object, so this one has to go here.
    DestroyObjectWithComponents(&otherGo, true);
}

TEST_F(CoroutineTest, DeactivatingStopsCoroutinesForGood)
{
    m_Runner->StartCoroutineByName("YieldNullTwice", nullptr);
    Journal();
    // Activating again at once, before any frame runs, shows that the coroutine is dropped on
    // deactivation and not merely paused.
    m_GameObject->Deactivate();
    m_GameObject->Activate();
    EXPECT_EQ("F,U,L", Frames(1));
    Journal();

    m_GameObject->Deactivate();
    ClearCaptured();
    EXPECT_EQ(nullptr, m_Runner->StartCoroutineByName("YieldNullTwice", nullptr));
    EXPECT_TRUE(CapturedLogContains("Coroutine 'YieldNullTwice' couldn't be started because the the game object 'runner' is inactive!"));
    m_GameObject->Activate();
}

TEST_F(CoroutineTest, FailuresAreReported)
{
    ClearCaptured();
    EXPECT_EQ(nullptr, m_Runner->StartCoroutineByName("Missing", nullptr));
    EXPECT_TRUE(CapturedLogContains("Coroutine 'Missing' couldn't be started!"));

    MonoClass* notSteppable = mono_class_from_name(TestScriptImage(), "ScriptFixtures", "NotSteppable");
    ClearCaptured();
    // The object is of a class that cannot be stepped, so no record comes back and a single entry
    // is logged.
    EXPECT_EQ(nullptr, m_Runner->CreateCoroutine(mono_object_new(mono_domain_get(), notSteppable), nullptr));
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ(0u, CapturedLog()[0].message.find("Coroutine couldn't be started!"));
    EXPECT_EQ(4, CapturedLog()[0].mode);

    m_Runner->StartCoroutineByName("Throws", nullptr);
    Journal();
    // The start call passed without the exception; with the log cleared after it, the entry found
    // below must come from a step run in a frame. That step also ends the coroutine.
    ClearCaptured();
    EXPECT_EQ("F,U,L | F,U,L", Frames(2));
    EXPECT_TRUE(CapturedLogContains("InvalidOperationException: step failed"));
    EXPECT_TRUE(m_Runner->GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, ADestroyedComponentTakesItsCoroutinesWithIt)
{
    m_Runner->StartCoroutineByName("WaitSeconds", Box(5.0f));
    m_Runner->StartCoroutineByName("Outer", nullptr);
    Journal();
    // Both kinds of wait are pending here, a timed one and one for another coroutine. Stepping
    // either after its component is gone would be likely to log something, and TearDown checks
    // that their records went as well.
    DestroyObjectWithComponents(m_GameObject, true);
    ClearCaptured();
    Frames(2);
    EXPECT_TRUE(CapturedLog().empty());
}

namespace
{
// What a coroutine's steps leave behind: its journal and every log entry and console line.
struct StepTrace
{
    std::string journal;
    std::vector<std::string> log;
    std::vector<std::string> console;
};

bool operator==(const StepTrace& a, const StepTrace& b)
{
    return a.journal == b.journal && a.log == b.log && a.console == b.console;
}

// Lets the test framework print both traces in full when a comparison fails.
std::ostream& operator<<(std::ostream& out, const StepTrace& trace)
{
    out << "journal [" << trace.journal << "]";
    for (const std::string& entry : trace.log)
        out << "\nlog [" << entry << "]";
    for (const std::string& line : trace.console)
        out << "\nconsole [" << line << "]";
    return out;
}

// Runs the scripts of a component without frame messages, the frame runner deactivated.
class CoroutineStepTest : public CoroutineTest
{
protected:
    void SetUp() override
    {
        CoroutineTest::SetUp();
        // An inactive runner journals no F, U or L, so the journal holds only what the stepped
        // component's scripts write.
        m_GameObject->Deactivate();
        GameObject& go = CreateGameObjectWithComponents("stepped", "Transform", nullptr);
        m_SteppedID = go.GetInstanceID();
        m_Stepped = AddScript(go, "SteppedRunner");
        ASSERT_NE(nullptr, m_Stepped);
        Journal();
    }

    void TearDown() override
    {
        // The stepped object goes before the base TearDown, which counts the coroutine records and
        // destroys the script this component uses.
        if (Object* go = Object::IDToPointer(m_SteppedID))
            DestroyObjectWithComponents(go, true);
        m_GameObject->Activate();
        CoroutineTest::TearDown();
    }

    StepTrace Taken()
    {
        StepTrace trace;
        trace.journal = Journal();
        // File, line, mode and instance ID are compared along with the message, so an entry with
        // the right text but logged from another place still counts as a difference.
        for (const CapturedLogEntry& entry : CapturedLog())
            trace.log.push_back(entry.message + "|" + entry.file + "|" + std::to_string(entry.line) + "|" + std::to_string(entry.mode)
                                + "|" + std::to_string(entry.instanceID));
        trace.console = CapturedConsole();
        ClearCaptured();
        return trace;
    }

    StepTrace RunByEngine(const char* name)
    {
        ClearCaptured();
        m_Stepped->StartCoroutineByName(name, nullptr);
        // The start call runs the first step and each frame at most one more for a null wait,
        // which gives six steps, the same limit as the loop in RunByHand.
        for (int i = 0; i < 5; i++)
            RunFrame();
        return Taken();
    }

    // The enumerator's own MoveNext by name through the invoke, its exception logged as the
    // engine logs a step's.
    StepTrace RunByHand(const char* name)
    {
        ClearCaptured();
        MonoObject* exception = nullptr;
        MonoObject* enumerator = mono_runtime_invoke(m_Stepped->FindMethod(name), m_Stepped->GetInstance(), nullptr, &exception);
        MonoMethod* moveNext = mono_class_get_method_from_name(mono_object_get_class(enumerator), "MoveNext", 0);
        for (int i = 0; i < 6 && exception == nullptr; i++)
        {
            MonoObject* moved = mono_runtime_invoke(moveNext, enumerator, nullptr, &exception);
            // The result is unboxed only without an exception, since the invoke gives no result
            // object when the method throws.
            if (exception == nullptr && !*static_cast<MonoBoolean*>(mono_object_unbox(moved)))
                break;
        }
        // Logged under the component's instance ID, because the trace includes it and the engine's
        // entry carries the same one.
        if (exception)
            LogMonoException(reinterpret_cast<MonoException*>(exception), AsWrapper(m_Stepped->GetInstance())->instanceID);
        return Taken();
    }

    long long ManagedBytesSinceMark()
    {
        MonoClass* allocations = mono_class_from_name(TestScriptImage(), "ScriptFixtures", "Allocations");
        return *static_cast<int64_t*>(mono_object_unbox(CallStaticMonoMethodByName(allocations, "Since", nullptr)));
    }

    MonoBehaviour* m_Stepped = nullptr;
    int m_SteppedID = 0;
};
}

TEST_F(CoroutineStepTest, StepsJournalAndLogAsTheEnumeratorsOwnMoveNextInvokedByHand)
{
    // An exception in the first step, in a later one with an inner exception, a stack trace
    // taken inside a step, and an enumerator whose public MoveNext is not the interface's.
    for (const char* name : { "ThrowsAtOnce", "ThrowsLater", "RecordsItsStack", "HidesItsSteps" })
    {
        SCOPED_TRACE(name);
        StepTrace byHand = RunByHand(name);
        // Two empty traces would be equal without proving anything, so each script must leave a
        // journal or a log entry.
        EXPECT_FALSE(byHand.journal.empty() && byHand.log.empty());
        EXPECT_EQ(byHand, RunByEngine(name));
    }
}

TEST_F(CoroutineStepTest, EachStepThatMovedReadsCurrentAsItsGetterGivesIt)
{
    // A getter with more to do than return a field, and one that returns the second of two.
    const struct
    {
        const char* name;
        // After each move that succeeded Current is read exactly once, and after the last move,
        // which ended the enumerator, not at all.
        const char* journal;
    } cases[] = {
        { "JournalsItsCurrent", "move,current,move,current,move" },
        { "ReadsItsSecondField", "step1,step2,step3,step4" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepTrace trace = RunByEngine(c.name);
        EXPECT_EQ(c.journal, trace.journal);
        EXPECT_TRUE(trace.log.empty());
    }
}

TEST_F(CoroutineStepTest, StepsAllocateNoManagedMemory)
{
    m_Stepped->StartCoroutineByName("YieldsForever", nullptr);
    // These frames get work done only on the first steps out of the way before the mark. RunFrame
    // is called instead of Frames, whose Journal calls bring back managed strings and would be
    // counted.
    for (int i = 0; i < 3; i++)
        RunFrame();
    CallStaticMonoMethodByName(mono_class_from_name(TestScriptImage(), "ScriptFixtures", "Allocations"), "Mark", nullptr);
    for (int i = 0; i < 12; i++)
        RunFrame();
    EXPECT_EQ(0, ManagedBytesSinceMark());
    // The coroutine is still running, so the frames measured did step it.
    EXPECT_EQ(1u, m_Stepped->GetActiveCoroutines().size());
}

// Lookups by name follow each behaviour's own script, also right after a script was rebuilt for
// another class: a name asked of one never answers for the other.
TEST_F(CoroutineTest, MethodsByNameComeFromEachBehavioursCurrentScript)
{
    MonoBehaviour* stepped = AddScript(*m_GameObject, "SteppedRunner");
    ASSERT_NE(nullptr, stepped);
    MonoClass* runnerClass = m_Runner->GetClass();
    MonoClass* steppedClass = stepped->GetClass();
    struct Case { MonoBehaviour* behaviour; const char* name; MonoClass* owner; };
    // The same names are asked of both behaviours in turn, and one miss is asked twice: an answer
    // remembered by name alone would return the other class's method or turn the miss into a hit.
    const Case cases[] = {
        { m_Runner, "YieldNullTwice", runnerClass },
        { stepped, "YieldNullTwice", nullptr },
        { stepped, "YieldsForever", steppedClass },
        { m_Runner, "YieldsForever", nullptr },
        { m_Runner, "YieldsForever", nullptr },
        { m_Runner, "YieldNullTwice", runnerClass },
    };
    for (const Case& c : cases)
    {
        MonoMethod* method = c.behaviour->FindMethod(c.name);
        EXPECT_EQ(c.owner, method ? mono_method_get_class(method) : nullptr) << c.name;
    }

    // The first script is the runner's, added in SetUp. Rebuilding it for another class while the
    // component lives must drop the method that was looked up just before.
    MonoScript* script = m_Scripts.front();
    ASSERT_NE(nullptr, m_Runner->FindMethod("YieldNullTwice"));
    script->SetClassName("SteppedRunner");
    script->Rebuild();
    EXPECT_EQ(nullptr, m_Runner->FindMethod("YieldNullTwice")) << "the rebuilt script has no such method";
    MonoMethod* rebuilt = m_Runner->FindMethod("YieldsForever");
    EXPECT_EQ(steppedClass, rebuilt ? mono_method_get_class(rebuilt) : nullptr);
    script->SetClassName("CoroutineRunner");
    script->Rebuild();
    EXPECT_NE(nullptr, m_Runner->FindMethod("YieldNullTwice"));
}
