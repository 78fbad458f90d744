/*
 * Builds the world that the object tests run in and the Recorder that watches it. Setup
 * initializes the registry and message tables once per process, then makes new managers driven by
 * a scripted clock for each test. Recorder callbacks and message handlers append label:event
 * strings to one static log, which TakeEvents returns and empties. Hooks let a test act in the
 * middle of a message, so teardown clears them before it destroys what is left, and removes the
 * managers last.
 */
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
std::vector<TestClassRegistration>& TestRegistrations()
{
    // A function-local static exists from its first use, so registrations made during the static
    // initialization of other source files can be stored whatever their order.
    static std::vector<TestClassRegistration> registrations;
    return registrations;
}

// Destroys what a test left behind, hierarchies from their roots.
void DestroyEverything()
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects, true);
    // IDs are kept instead of pointers, because destroying one root may take other objects with
    // it; an ID that no longer resolves is then skipped.
    std::vector<int> roots;
    for (Object* object : gameObjects)
    {
        Transform* transform = static_cast<GameObject*>(object)->QueryTransform();
        // A game object without a Transform has no parent to be destroyed with, so it counts as a
        // root.
        if (transform == nullptr || transform->GetParent() == nullptr)
            roots.push_back(object->GetInstanceID());
    }
    for (int id : roots)
    {
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectWithComponents(go, true);
    }
    // Gathered only after the hierarchies are gone, so this pass handles just what they did not
    // take along.
    std::vector<int> rest;
    Object::FindInstanceIDsOfType(ClassID(EditorExtension), &rest, true);
    for (int id : rest)
    {
        if (Object* object = Object::IDToPointer(id))
            DestroyOneObject(object);
    }
}
}

IMPLEMENT_CLASS(Recorder)

std::vector<std::string>& Recorder::Events()
{
    static std::vector<std::string> events;
    return events;
}

std::function<void(Recorder&)>& Recorder::LayersHook()
{
    static std::function<void(Recorder&)> hook;
    return hook;
}

std::function<void(Recorder&)>& Recorder::ChangedHook()
{
    static std::function<void(Recorder&)> hook;
    return hook;
}

void Recorder::Note(const std::string& event)
{
    Events().push_back(m_Label + ":" + event);
}

Recorder::~Recorder()
{
    Note("Destroyed");
}

void Recorder::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    Note("Awake" + std::to_string(mode));
}

void Recorder::Deactivate(DeactivateOperation operation)
{
    Note("Deactivate" + std::to_string(static_cast<int>(operation)));
    if (m_DestroyOnDeactivate)
    {
        // Cleared before the destruction, so that a Deactivate reached from it cannot start a
        // second one. The object may be gone after the call, so no member may be used from there
        // on.
        m_DestroyOnDeactivate = false;
        DestroyObjectWithComponents(this);
    }
}

void Recorder::WillDestroyComponent()
{
    Note("WillDestroy");
}

void Recorder::SupportedMessagesDidChange(int mask)
{
    Note("Mask" + std::to_string(mask));
}

namespace
{
void OnTransformChanged(Object* receiver, int messageID, MessageData& data)
{
    Recorder* recorder = static_cast<Recorder*>(receiver);
    recorder->Note("Changed" + std::to_string(data.GetInt()));
    // Runs a copy, because a hook may clear or replace the static one while it runs, which would
    // destroy the callable being executed.
    std::function<void(Recorder&)> hook = Recorder::ChangedHook();
    if (hook)
        hook(*recorder);
}

void OnDidAddComponent(Object* receiver, int messageID, MessageData& data)
{
    Recorder* recorder = static_cast<Recorder*>(receiver);
    recorder->Note("Added:" + std::string(data.GetObject()->GetClassName()));
}

void OnLayersChanged(Object* receiver, int messageID, MessageData& data)
{
    Recorder* recorder = static_cast<Recorder*>(receiver);
    recorder->Note("Layers");
    // Copied as in OnTransformChanged. The hook may also destroy this recorder, so nothing touches
    // it after the call.
    std::function<void(Recorder&)> hook = Recorder::LayersHook();
    if (hook)
        hook(*recorder);
}
}

void Recorder::InitializeClass()
{
    // The handlers cast their receiver to Recorder unchecked, which relies on their being
    // registered for this class ID. The last argument matches the data each one reads: an int, a
    // Component, or 0 for the layers message, whose data is not read.
    RegisterMessageHandler(ClassID(Recorder), kOnTransformChanged, &OnTransformChanged, ClassID(int));
    RegisterMessageHandler(ClassID(Recorder), kOnDidAddComponent, &OnDidAddComponent, ClassID(Component));
    RegisterMessageHandler(ClassID(Recorder), kOnLayersChanged, &OnLayersChanged, 0);
}

Recorder& GameObjectTest::AddRecorder(GameObject& go, const std::string& label)
{
    Recorder* recorder = static_cast<Recorder*>(Object::Produce(ClassID(Recorder), 0, kMemBaseObject, kCreateObjectDefault));
    // Set before the component is added, since adding awakes it and the event must carry the
    // label, as in "a:Awake0".
    recorder->m_Label = label;
    go.AddComponentInternal(recorder);
    return *recorder;
}

std::vector<std::string> GameObjectTest::TakeEvents()
{
    std::vector<std::string> events;
    // Swapping with an empty vector returns the log and clears it in one step, so the next call
    // sees only later events.
    events.swap(Recorder::Events());
    return events;
}

int AddTestClassRegistration(TestClassRegistration registration)
{
    TestRegistrations().push_back(registration);
    // The value has no meaning; it lets the registration macro run this call as the initializer of
    // a constant.
    return 0;
}

void RegisterTestClassCallbacks()
{
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClass<TimeManager>();
    RegisterClass<DelayedCallManager>();
    RegisterClassWithCallbacks<Recorder>();
    for (TestClassRegistration registration : TestRegistrations())
        registration();
}

void GameObjectTest::SetUp()
{
    static bool initialized = false;
    if (!initialized)
    {
        // The static flag limits this to the first test of the process. The order matters: message
        // identifiers come before the class initializers, in which Recorder registers its
        // handlers, and InitializeMessageHandlers follows once they are registered.
        initialized = true;
        EnsureObjectModelInitialized();
        GetMessageHandler().InitializeMessageIdentifiers();
        Object::CallInitializeClasses();
        InitializeMessageHandlers();
    }

    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
    // The scripted clock is in place before ResetTime, so time starts from it and not from the
    // real clock. The large maximum timestep keeps big steps in AdvanceGameTime from being cut.
    time->SetClock(&m_Clock);
    time->SetMaximumTimestep(1.0e6f);
    time->ResetTime();
    SetManagerByIndex(ManagerContext::kTimeManager, time);
    // Past the first frame and the pause reset: game time 0.02, frame 2.
    time->UpdateClocks();
    time->UpdateClocks();

    Object* calls = Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault);
    SetManagerByIndex(ManagerContext::kDelayedCallManager, calls);
    Recorder::Events().clear();
}

void GameObjectTest::TearDown()
{
    // Hooks may hold references to locals of the finished test, so they must be gone before
    // destruction can send messages.
    Recorder::LayersHook() = nullptr;
    Recorder::ChangedHook() = nullptr;
    DestroyEverything();
    // Destroying recorders logs further events such as "a:Destroyed", which must not reach the
    // next test.
    Recorder::Events().clear();
    DestroyOneObject(GetManagerByIndex(ManagerContext::kDelayedCallManager));
    DestroyOneObject(GetManagerByIndex(ManagerContext::kTimeManager));
}

GameObject& GameObjectTest::NewGameObject(const std::string& name, bool active)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    if (!active)
        go.Deactivate();
    return go;
}

GameObject& GameObjectTest::NewBareGameObject(const std::string& name)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name.c_str());
    return *go;
}

void GameObjectTest::AdvanceGameTime(double dt)
{
    // The clock moves first; UpdateClocks then reads it and starts the frame that sees the new
    // time.
    m_Clock.now += dt;
    GetTimeManager().UpdateClocks();
}

std::vector<uint8_t> GameObjectTest::WriteObject(Object& object, int flags)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer transfer(writer, flags);
    object.TransferVirtual(transfer);
    // Finishes the output before the vector is returned; the writer refers to bytes, so both must
    // live until here.
    transfer.CompleteWriting();
    return bytes;
}

void GameObjectTest::ReadObject(Object& object, const std::vector<uint8_t>& bytes, int flags)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), flags);
    object.TransferVirtual(transfer);
    transfer.EndReading();
}
