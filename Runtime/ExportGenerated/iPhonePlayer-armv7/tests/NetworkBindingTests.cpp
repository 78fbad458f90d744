// Networking with scripts: remote procedure calls decoded into script methods, script state
// through "OnSerializeNetworkView", buffered calls for late joiners, and network instantiation,
// between a server and clients of this process on the loopback address.

#include <gtest/gtest.h>

#include <deque>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"

using namespace netkit;

namespace
{
// Runs a server and its clients inside one process, each with its own NetworkManager, and lets
// them take turns in the single manager slot. Use puts a side's manager there and gives the script
// fixture its name, which prefixes the calls the scripts note, as in "a:Simple 3"; it comes before
// work done on behalf of a side. Traffic moves only while a test pumps Frame, mostly through the
// waiting helpers. A typical test starts the server, joins clients, gives the sides views with one
// shared id, sends from one side and looks for text in the gathered notes or the captured log.
struct Side
{
    std::string name;
    NetworkManager* manager;
};

class NetworkBindingTest : public testing::Test
{
protected:
    void SetUp() override { ClearCaptured(); }

    // Sides disconnect first, while their objects still exist; the managers go last. The slot is
    // then cleared because it would otherwise point to a destroyed manager, and the remaining
    // notes are dropped so they can't satisfy a later test.
    void TearDown() override
    {
        for (Side& side : m_Sides)
        {
            Use(side);
            side.manager->Disconnect(0, true);
        }
        for (GameObject* go : m_Objects)
            if (Object::IDToPointer(go->GetInstanceID()) == go)
                DestroyObjectWithComponents(go, true);
        for (Side& side : m_Sides)
            DestroyOneObject(side.manager);
        SetManagerByIndex(ManagerContext::kNetworkManager, nullptr);
        TakeCalls();
    }

    // Leaves the new side current. Reset and AwakeFromLoad are called by hand because the manager
    // is produced directly and not loaded.
    Side& NewSide(const std::string& name)
    {
        NetworkManager* manager =
            static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemDefault, kCreateObjectDefault));
        manager->Reset();
        manager->AwakeFromLoad(0);
        m_Sides.push_back(Side{ name, manager });
        Use(m_Sides.back());
        return m_Sides.back();
    }

    // The previous side is not restored, so a caller that needs it back has to call Use again.
    void Use(Side& side)
    {
        SetManagerByIndex(ManagerContext::kNetworkManager, side.manager);
        MonoString* name = MonoStringNew(side.name.c_str());
        // A managed object is passed as the pointer itself; plain values go in by address, as the
        // SetState call further down shows.
        void* arguments[] = { name };
        CallFixture("NetworkCases", "SetSide", arguments);
    }

    // Sides update in the order they were created, so the youngest is still current afterwards.
    // That is why tests call Use again after waiting.
    void Frame()
    {
        AdvanceTestClock(0.01);
        for (Side& side : m_Sides)
        {
            Use(side);
            side.manager->Update();
        }
        SleepMS(1);
    }

    // The condition is evaluated once more after the loop, so a result from the last frame before
    // the deadline still counts. It must therefore stay true when asked again after its first
    // success.
    bool FramesUntil(const std::function<bool()>& done, int limitMs = 3000)
    {
        uint64_t end = GetTimeMS() + uint64_t(limitMs);
        while (GetTimeMS() < end && !done())
            Frame();
        return done();
    }

    // Frames until the calls noted so far contain text.
    bool FramesUntilCalled(const std::string& text)
    {
        // TakeCalls hands over the notes only once, so they are gathered in m_Calls. Text from an
        // earlier wait still matches, and a test has to clear m_Calls before it waits for a fresh
        // call.
        return FramesUntil([&] {
            m_Calls += TakeCalls();
            return m_Calls.find(text) != std::string::npos;
        });
    }

    std::string TakeCalls() { return CallFixtureForString("NetworkCases", "TakeCalls"); }

    // Must come before Join, which connects to the port stored here. The server is given port 0
    // and then asked which port it really got.
    Side& StartServer()
    {
        Side& server = NewSide("server");
        EXPECT_EQ(0, server.manager->InitializeServer(8, 0, "127.0.0.1"));
        m_Port = server.manager->GetOwnPort();
        return server;
    }

    // beforeJoin runs with the new client current and not yet connected, so views or prefabs set
    // up there exist before the first buffered call can arrive. The wait covers the client's end
    // only; the server may count the player later, so tests wait for GetPlayerCount themselves.
    Side& Join(const std::string& name, const std::function<void(Side&)>& beforeJoin = nullptr)
    {
        Side& client = NewSide(name);
        if (beforeJoin)
            beforeJoin(client);
        client.manager->GetPeer().Startup(2, 0, "127.0.0.1");
        EXPECT_EQ(0, client.manager->ClientConnect("127.0.0.1", m_Port, ""));
        EXPECT_TRUE(FramesUntil([&] { return client.manager->IsClient(); }));
        return client;
    }

    // A game object with a view (observing the receiver script when asked) and a receiver script.
    NetworkView& NewScriptedView(Side& side, const NetworkViewID& id, bool observeScript = false,
                                 int synchronization = NetworkView::kReliableDeltaCompressed)
    {
        // The view has to be made with this side's manager in the slot, which lets several sides
        // hold a view with the same id.
        Use(side);
        GameObject& go = CreateGameObjectWithComponents(side.name.c_str(), "Transform", nullptr);
        m_Objects.push_back(&go);
        // Kept inactive until the view is attached, reset and given its synchronization mode, so
        // that it never becomes active half set up.
        go.Deactivate();
        NetworkView* view = static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(view);
        view->Reset();
        view->SetStateSynchronization(synchronization);
        go.Activate();
        void* arguments[] = { ObjectToManagedWrapper(&go) };
        MonoObject* receiver = CallFixture("NetworkCases", "AddReceiver", arguments);
        if (observeScript)
            view->SetObserved(ManagedWrapperToObject<MonoBehaviour>(receiver));
        // The id is given last, when the observed script is already in place.
        view->SetViewID(id);
        return *view;
    }

    // A deque, because NewSide hands out references and adding at the end of a deque leaves those
    // valid; a vector could move the elements.
    std::deque<Side> m_Sides;
    // Objects for TearDown to destroy. Tests also add what network instantiation created.
    std::vector<GameObject*> m_Objects;
    unsigned short m_Port = 0;
    std::string m_Calls;
};

// The order of the writes is the format: it has to follow the parameter order of the script's
// AllKinds method. The packer and the direct writes fill the same stream, so they can be mixed
// freely.
BitStream AllKindsArguments()
{
    BitStream s;
    StatePacker packer(s, nullptr, nullptr, 0, false);
    bool b = true;
    int32_t i = -7;
    float f = 2.5F;
    packer.Serialize(b);
    packer.Serialize(i);
    packer.Serialize(f);
    s.WriteString("hello");
    int32_t player = 2;
    packer.Serialize(player);
    NetworkViewID id = NetworkViewID::Allocated(120);
    packer.Serialize(id);
    Vector3f v(1, 3, 5);
    Quaternionf q(0, 0, 0, 1);
    packer.Serialize(v);
    packer.Serialize(q);
    uint8_t bytes[5] = { 1, 2, 3, 4, 9 };
    // The byte array is preceded by its length, here 5.
    s.WriteUInt32(5);
    s.WriteBytes(bytes, 5);
    return s;
}

// Fits Simple, which takes one int, and serves as a mismatch for WithColor.
BitStream IntArgument(int32_t value)
{
    BitStream s;
    StatePacker packer(s, nullptr, nullptr, 0, false);
    packer.Serialize(value);
    return s;
}
}

TEST_F(NetworkBindingTest, CallsReachTheScriptsWithEveryArgumentKind)
{
    Side& server = StartServer();
    Side& a = Join("a");
    Side& b = Join("b");
    ASSERT_TRUE(FramesUntil([&] { return server.manager->GetPlayerCount() == 2; }));
    Use(server);
    // The three views share this id, which is how a call sent on one side finds its counterpart on
    // another.
    NetworkViewID id = server.manager->AllocateViewID();
    NetworkView& onServer = NewScriptedView(server, id);
    NetworkView& onA = NewScriptedView(a, id);
    NewScriptedView(b, id);

    Use(server);
    ASSERT_TRUE(server.manager->SendRPC("AllKinds", onServer, kRPCOthers, -1, AllKindsArguments()));
    // The script notes a digest of the larger values: 3 is the y of the vector, 1 the w of the
    // rotation, and 5:9 the array's length and last byte. The sender is 0, the server.
    const std::string expected = "AllKinds True -7 2.5 hello 2 AllocatedID: 120 3 1 5:9 from 0 view " + id.ToString();
    // Only b is waited for. Since a joined earlier, it is updated before b in each frame.
    ASSERT_TRUE(FramesUntilCalled("b:" + expected)) << m_Calls;
    EXPECT_NE(std::string::npos, m_Calls.find("a:" + expected)) << m_Calls;
    EXPECT_EQ(std::string::npos, m_Calls.find("server:AllKinds")) << m_Calls;

    // A client's call to everyone runs at home, on the server and, relayed, on the other client.
    m_Calls.clear();
    Use(a);
    ASSERT_TRUE(a.manager->SendRPC("Simple", onA, kRPCAll, -1, IntArgument(42)));
    ASSERT_TRUE(FramesUntilCalled("b:Simple 42")) << m_Calls;
    EXPECT_NE(std::string::npos, m_Calls.find("a:Simple 42"));
    EXPECT_NE(std::string::npos, m_Calls.find("server:Simple 42"));

    // To one other player: through the server, never run there.
    m_Calls.clear();
    Use(a);
    ASSERT_TRUE(a.manager->SendRPC("Simple", onA, kRPCPlayer, b.manager->GetPlayerID(), IntArgument(7)));
    ASSERT_TRUE(FramesUntilCalled("b:Simple 7")) << m_Calls;
    // A call that should not happen can't be waited for, so ten more frames give a stray one time
    // to show up.
    for (int i = 0; i < 10; ++i)
        Frame();
    m_Calls += TakeCalls();
    EXPECT_EQ(std::string::npos, m_Calls.find("server:Simple 7")) << m_Calls;
    EXPECT_EQ(std::string::npos, m_Calls.find("a:Simple 7")) << m_Calls;
}

// Three calls fail while their arguments are matched to the method, the fourth inside the method
// itself; the receiving side reports them in the log.
TEST_F(NetworkBindingTest, CallsThatDoNotFitTheirMethodAreRefused)
{
    Side& server = StartServer();
    Side& a = Join("a");
    ASSERT_TRUE(FramesUntil([&] { return server.manager->GetPlayerCount() == 1; }));
    Use(server);
    NetworkViewID id = server.manager->AllocateViewID();
    NetworkView& onServer = NewScriptedView(server, id);
    NewScriptedView(a, id);

    struct Case
    {
        const char* method;
        BitStream arguments;
        const char* logged;
    };
    BitStream none;
    BitStream tooShort;
    // Unlike the empty stream, this one has something to read, but too few bits for an int.
    tooShort.WriteBits(5, 7);
    // WithColor gets a well-formed int and is still refused, so the parameter type matters and not
    // just the amount of data.
    const Case cases[] = {
        { "Simple", none, "parameters didn't match the function declaration. 'Simple' of 'RpcReceiver'." },
        { "Simple", tooShort, "parameters didn't match the function declaration. 'Simple' of 'RpcReceiver'." },
        { "WithColor", IntArgument(1), "parameters didn't match the function declaration. 'WithColor' of 'RpcReceiver'." },
        { "Throwing", none, "the call failed" },
    };
    for (const Case& c : cases)
    {
        // The first two cases expect the same message; without clearing, the second would pass on
        // the text left by the first.
        ClearCaptured();
        Use(server);
        server.manager->SendRPC(c.method, onServer, kRPCOthers, -1, c.arguments);
        EXPECT_TRUE(FramesUntil([&] { return CapturedLogContains(c.logged); })) << c.method;
    }
    m_Calls += TakeCalls();
    EXPECT_EQ(std::string::npos, m_Calls.find("a:Simple")) << m_Calls;
}

// The order of the scripts on the object decides: the first one with a method of that name either
// runs it or ends the call.
TEST_F(NetworkBindingTest, AMethodWithoutTheAttributeAbortsTheCall)
{
    Side& server = StartServer();
    Side& a = Join("a");
    ASSERT_TRUE(FramesUntil([&] { return server.manager->GetPlayerCount() == 1; }));
    Use(server);
    NetworkViewID id = server.manager->AllocateViewID();
    NetworkView& onServer = NewScriptedView(server, id);
    NetworkView& onA = NewScriptedView(a, id);
    // The plain script comes after the receiver: the receiver's method runs.
    void* arguments[] = { ObjectToManagedWrapper(onA.GetGameObjectPtr()) };
    CallFixture("NetworkCases", "AddPlain", arguments);
    Use(server);
    server.manager->SendRPC("Simple", onServer, kRPCOthers, -1, IntArgument(3));
    ASSERT_TRUE(FramesUntilCalled("a:Simple 3")) << m_Calls;
    EXPECT_EQ(std::string::npos, m_Calls.find("PlainSimple"));

    // First in line, the plain method stops the call.
    Side& b = Join("b", [&](Side& side) {
        NetworkView& onB = NewScriptedView(side, id);
        // NewScriptedView adds the Transform, the view and the receiver in that order, so the
        // receiver has index 2.
        GameObject& go = onB.GetGameObject();
        // Move the receiver script behind a new plain one.
        DestroyObjectWithComponents(go.GetComponentPtrAtIndex(2), true);
        void* plain[] = { ObjectToManagedWrapper(&go) };
        CallFixture("NetworkCases", "AddPlain", plain);
        CallFixture("NetworkCases", "AddReceiver", plain);
    });
    ASSERT_TRUE(FramesUntil([&] { return server.manager->GetPlayerCount() == 2; }));
    ClearCaptured();
    Use(server);
    // Client a gets this call too and runs it in its receiver as before, so the checks below look
    // for b's prefix only.
    server.manager->SendRPC("Simple", onServer, kRPCOthers, -1, IntArgument(4));
    EXPECT_TRUE(FramesUntil([&] { return CapturedLogContains("does not have the RPC attribute"); }));
    m_Calls += TakeCalls();
    EXPECT_EQ(std::string::npos, m_Calls.find("b:Simple 4")) << m_Calls;
    EXPECT_EQ(std::string::npos, m_Calls.find("b:PlainSimple 4")) << m_Calls;
    (void)b;
}

TEST_F(NetworkBindingTest, BufferedCallsReachALateJoinerInOrderAndOnlyOwnersRemoveThem)
{
    Side& server = StartServer();
    Side& a = Join("a");
    ASSERT_TRUE(FramesUntil([&] { return server.manager->GetPlayerCount() == 1; }));
    Use(server);
    NetworkViewID id = server.manager->AllocateViewID();
    NetworkView& onServer = NewScriptedView(server, id);
    NetworkView& onA = NewScriptedView(a, id);

    Use(server);
    server.manager->SendRPC("Simple", onServer, kRPCOthers | kRPCBuffered, -1, IntArgument(1));
    Use(a);
    a.manager->SendRPC("Simple", onA, kRPCOthers | kRPCBuffered, -1, IntArgument(2));
    // Both calls must be stored before the late client connects, or it could receive the second
    // one live and prove nothing about buffering.
    ASSERT_TRUE(FramesUntil([&] { return server.manager->GetBufferedRPCCount() == 2; }));

    // The view is made before connecting so that the buffered calls find their target.
    Join("late", [&](Side& side) { NewScriptedView(side, id); });
    ASSERT_TRUE(FramesUntilCalled("late:Simple 2")) << m_Calls;
    size_t first = m_Calls.find("late:Simple 1");
    ASSERT_NE(std::string::npos, first) << m_Calls;
    EXPECT_LT(first, m_Calls.find("late:Simple 2"));

    // Client a asks to remove the server's calls (refused), then its own.
    ClearCaptured();
    Use(a);
    // The default view id and the mask of all ones don't narrow the choice, which leaves the
    // player number to select the calls. The count stays 2 after the refusal, drops to 1 when a
    // removes its own, and ends at 0.
    a.manager->RemoveRPCs(server.manager->GetPlayerID(), NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(FramesUntil([&] { return CapturedLogContains("may not remove the buffered calls"); }));
    EXPECT_EQ(2, server.manager->GetBufferedRPCCount());
    Use(a);
    a.manager->RemoveRPCs(a.manager->GetPlayerID(), NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(FramesUntil([&] { return server.manager->GetBufferedRPCCount() == 1; }));
    Use(server);
    // Here -1 stands for no particular player. The server holds the buffer itself, so the count is
    // checked without pumping frames.
    server.manager->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_EQ(0, server.manager->GetBufferedRPCCount());
}

TEST_F(NetworkBindingTest, ScriptStateTravelsThroughOnSerializeNetworkView)
{
    Side& server = StartServer();
    Side& a = Join("a");
    ASSERT_TRUE(FramesUntil([&] { return server.manager->GetPlayerCount() == 1; }));
    Use(server);
    NetworkViewID id = server.manager->AllocateViewID();
    NetworkView& onServer = NewScriptedView(server, id, true);
    NewScriptedView(a, id, true);
    MonoBehaviour* script = static_cast<MonoBehaviour*>(onServer.GetObserved());
    // Slot 0 takes the script object; the others take the addresses of the locals below, which
    // must live until the call returns.
    void* state[] = { script->GetInstance(), nullptr, nullptr, nullptr };
    int32_t counter = 5;
    float x = 1.5F;
    MonoBoolean flag = 1;
    state[1] = &counter;
    state[2] = &x;
    state[3] = &flag;
    // Only the server's script is changed and no call is sent; the state reaches a through the
    // view updates made while frames run.
    CallFixture("NetworkCases", "SetState", state);
    ASSERT_TRUE(FramesUntilCalled("a:State 5 1.5 True")) << m_Calls;
}

TEST_F(NetworkBindingTest, NetworkInstantiationAndDestructionFollowOwnership)
{
    // The prefab belongs to no side: no manager is in the slot while it is made.
    SetManagerByIndex(ManagerContext::kNetworkManager, nullptr);
    GameObject& prefab = CreateGameObjectWithComponents("Prefab", "Transform", nullptr);
    m_Objects.push_back(&prefab);
    prefab.Deactivate();
    NetworkView* prefabView = static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
    prefab.AddComponentInternal(prefabView);
    prefabView->Reset();
    prefab.Activate();
    void* arguments[] = { ObjectToManagedWrapper(&prefab) };
    CallFixture("NetworkCases", "AddReceiver", arguments);
    // Sides name a prefab to one another by this key, so each must list it under the same one.
    NetworkAssetGUID guid;
    guid.data[0] = 0xABCD;
    // AwakeFromLoad runs again after the table has changed. Clients do this through beforeJoin, so
    // the prefab is known before an instantiation can reach them.
    auto listPrefab = [&](Side& side) {
        side.manager->GetAssetToPrefab()[guid] = PPtr<GameObject>(&prefab);
        side.manager->AwakeFromLoad(0);
    };

    Side& server = StartServer();
    listPrefab(server);
    Side& a = Join("a", listPrefab);
    Side& b = Join("b", listPrefab);
    ASSERT_TRUE(FramesUntil([&] { return server.manager->GetPlayerCount() == 2; }));

    // NetworkInstantiate takes no manager argument and acts for the side in the slot, so this
    // choice makes a the owner.
    Use(a);
    GameObject* clone = NetworkInstantiate(prefab, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(nullptr, clone);
    m_Objects.push_back(clone);
    NetworkViewID id = clone->QueryComponent<NetworkView>()->GetViewID();
    EXPECT_EQ(a.manager->GetPlayerID(), a.manager->GetViewIDAllocator().FindOwner(id));
    // The number is the sender as the noting side sees it: a and the server note 1, while b,
    // reached through the server, notes 0.
    ASSERT_TRUE(FramesUntilCalled("b:Instantiated from 0")) << m_Calls;
    EXPECT_NE(std::string::npos, m_Calls.find("a:Instantiated from 1")) << m_Calls;
    EXPECT_NE(std::string::npos, m_Calls.find("server:Instantiated from 1")) << m_Calls;
    Use(b);
    NetworkView* onB = b.manager->FindView(id);
    ASSERT_NE(nullptr, onB);
    // The copy on b was made by the network code, so it has to be added here for TearDown to know
    // it.
    m_Objects.push_back(onB->GetGameObjectPtr());
    EXPECT_EQ(Vector3f(1, 2, 3), onB->GetGameObject().GetComponent<Transform>().GetPosition());

    // The buffered instantiation reaches a late joiner.
    Join("late", listPrefab);
    ASSERT_TRUE(FramesUntilCalled("late:Instantiated from 0")) << m_Calls;

    // Client b may not destroy a's object; a may.
    ClearCaptured();
    Use(b);
    NetworkDestroy(id);
    EXPECT_TRUE(FramesUntil([&] { return CapturedLogContains("which does not own it, was ignored"); }));
    Use(server);
    // The refused request must leave the object alive on the server.
    EXPECT_NE(nullptr, server.manager->FindView(id));
    Use(a);
    NetworkDestroy(id);
    // The count can reach zero because the clone is the server's only view; the prefab's own view
    // was made with no manager in the slot. Frame leaves another side current, hence the Use
    // inside the condition.
    EXPECT_TRUE(FramesUntil([&] {
        Use(server);
        return server.manager->GetSynchronizingViews().size() == 0;
    }));
}
