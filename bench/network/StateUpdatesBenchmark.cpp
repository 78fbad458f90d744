// State updates from a server to 8 clients on the loopback address: the engine (views packing
// their transforms, the manager's sends, the clients' managers receiving and applying) against
// the bare kit sending the same bytes to 8 kit peers, in the same run.
// "ratio" = engine time per round / kit time per round; "updates_per_second" counts one view's
// state reaching one client as one update. The kit's messages carry a time stamp and a user
// message ID, as the engine's state updates do (the kit drops a remote message that would pass
// for one of its own events). Every wait has a deadline: a lost message fails the run instead of
// hanging it, and an error or warning the engine logs fails the program.

#include <benchmark/benchmark.h>

#include "bench/EngineLogGuard.h"

#include <chrono>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

using namespace netkit;

namespace
{
constexpr int kClients = 8;
constexpr int kViews = 20;
constexpr int kSendsPerRound = 50;
constexpr auto kWaitLimit = std::chrono::seconds(10);

// Time stamp byte, then the 8 bytes of the stamp, then the message's own ID.
constexpr size_t kStampedIDOffset = 9;

// Calls step until done() holds; false when the wait's deadline passed first.
template<class Done, class Step>
bool WaitUntil(Done done, Step step)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
    }
    return true;
}

void InitializeEngine()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClass<TimeManager>();
    RegisterClass<DelayedCallManager>();
    RegisterClass<NetworkManager>();
    RegisterClass<NetworkView>();
    RegisterClass<MasterServerInterface>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
    SetManagerByIndex(ManagerContext::kTimeManager, Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
    SetManagerByIndex(ManagerContext::kDelayedCallManager,
                      Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault));
}

void Use(NetworkManager* side)
{
    SetManagerByIndex(ManagerContext::kNetworkManager, side);
}

class EngineWorld
{
public:
    EngineWorld()
    {
        m_Server = NewSide();
        m_Server->InitializeServer(kClients, 0, "127.0.0.1");
        m_Server->SetSendRate(0);
        for (int i = 0; i < kClients; ++i)
        {
            NetworkManager* client = NewSide();
            client->SetSendRate(0);
            client->GetPeer().Startup(2, 0, "127.0.0.1");
            client->ClientConnect("127.0.0.1", m_Server->GetOwnPort(), "");
            m_Clients.push_back(client);
        }
        m_Connected = WaitUntil([&] { return m_Server->GetPlayerCount() >= kClients; }, [&] { Pump(); });
        for (int v = 0; v < kViews; ++v)
        {
            Use(m_Server);
            NetworkViewID id = m_Server->AllocateViewID();
            m_ServerViews.push_back(NewView(m_Server, id));
            for (NetworkManager* client : m_Clients)
                m_LastClientView.push_back(NewView(client, id));
        }
    }
    ~EngineWorld()
    {
        for (NetworkManager* side : m_Sides)
        {
            Use(side);
            side->Disconnect(0, true);
        }
        for (GameObject* go : m_Objects)
            DestroyObjectWithComponents(go);
        for (NetworkManager* side : m_Sides)
            DestroyOneObject(side);
        Use(nullptr);
    }

    bool Connected() const { return m_Connected; }

    // One round: every view moves and sends kSendsPerRound times; done when every client has the
    // last position of every view. False when that did not happen in time.
    bool Round()
    {
        Use(m_Server);
        for (int s = 0; s < kSendsPerRound; ++s)
        {
            ++m_Step;
            for (NetworkView* view : m_ServerViews)
            {
                view->GetGameObject().GetComponent<Transform>().SetLocalPosition(Vector3f(float(m_Step), 0, 0));
                view->SendStateToAll();
            }
        }
        return WaitUntil([&] { return AllArrived(); }, [&] { Pump(); });
    }

    size_t StateMessageBytes()
    {
        BitStream message;
        std::vector<uint8_t> state;
        Use(m_Server);
        m_ServerViews[0]->PackState(message, &state, nullptr, 0, kStateUpdate);
        return message.GetNumberOfBytesUsed();
    }

private:
    NetworkManager* NewSide()
    {
        NetworkManager* side =
            static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemDefault, kCreateObjectDefault));
        side->Reset();
        side->AwakeFromLoad(0);
        m_Sides.push_back(side);
        return side;
    }
    NetworkView* NewView(NetworkManager* side, const NetworkViewID& id)
    {
        Use(side);
        GameObject& go = CreateGameObjectWithComponents("View", "Transform", nullptr);
        go.Deactivate();
        NetworkView* view = static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(view);
        view->Reset();
        go.Activate();
        view->SetViewID(id);
        m_Objects.push_back(&go);
        return view;
    }
    void Pump()
    {
        Use(m_Server);
        m_Server->Update();
        PumpClients();
    }
    void PumpClients()
    {
        for (NetworkManager* client : m_Clients)
        {
            Use(client);
            client->Update();
        }
    }
    bool AllArrived()
    {
        for (NetworkView* view : m_LastClientView)
            if (view->GetGameObject().GetComponent<Transform>().GetLocalPosition().x != float(m_Step))
                return false;
        return true;
    }

    NetworkManager* m_Server = nullptr;
    std::vector<NetworkManager*> m_Clients;
    std::vector<NetworkManager*> m_Sides;
    std::vector<NetworkView*> m_ServerViews;
    std::vector<NetworkView*> m_LastClientView;
    std::vector<GameObject*> m_Objects;
    int m_Step = 0;
    bool m_Connected = false;
};

// The same traffic through bare kit peers: the same number of messages of the same size.
class KitWorld
{
public:
    explicit KitWorld(size_t messageBytes) : m_Message(messageBytes, 0x5A)
    {
        m_Message[0] = ID_TIMESTAMP;
        if (m_Message.size() > kStampedIDOffset)
            m_Message[kStampedIDOffset] = ID_USER_PACKET_ENUM;
        else
            m_Message[0] = ID_USER_PACKET_ENUM;
        m_Server.Startup(kClients, 0, "127.0.0.1");
        m_Server.SetMaximumIncomingConnections(kClients);
        int connected = 0;
        for (int i = 0; i < kClients; ++i)
        {
            m_Clients.push_back(std::make_unique<Peer>());
            m_Clients.back()->Startup(1, 0, "127.0.0.1");
            m_Clients.back()->Connect("127.0.0.1", m_Server.GetInternalID().port, nullptr, 0);
        }
        m_Received.assign(kClients, 0);
        m_Connected = WaitUntil([&] { return connected >= kClients; }, [&] {
            while (Packet* p = m_Server.Receive())
            {
                connected += p->data[0] == ID_NEW_INCOMING_CONNECTION;
                m_Server.DeallocatePacket(p);
            }
            for (auto& c : m_Clients)
                while (Packet* p = c->Receive())
                    c->DeallocatePacket(p);
        });
    }

    bool Connected() const { return m_Connected; }

    bool Round()
    {
        for (int s = 0; s < kSendsPerRound; ++s)
            for (int v = 0; v < kViews; ++v)
                m_Server.Send(m_Message.data(), m_Message.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, kUnassignedSystemAddress, true);
        long expected = long(kSendsPerRound) * kViews;
        std::fill(m_Received.begin(), m_Received.end(), 0);
        bool done = false;
        return WaitUntil([&] { return done; }, [&] {
            m_Server.Service();
            done = true;
            for (int i = 0; i < kClients; ++i)
            {
                while (Packet* p = m_Clients[i]->Receive())
                {
                    ++m_Received[i];
                    m_Clients[i]->DeallocatePacket(p);
                }
                done = done && m_Received[i] >= expected;
            }
        });
    }

private:
    std::vector<uint8_t> m_Message;
    Peer m_Server;
    std::vector<std::unique_ptr<Peer>> m_Clients;
    std::vector<long> m_Received;
    bool m_Connected = false;
};

// Seconds the round took; negative when it did not finish in time.
template<class World>
double TimeRound(World& world)
{
    const auto start = std::chrono::steady_clock::now();
    if (!world.Round())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StateUpdatesVsKit(benchmark::State& state)
{
    InitializeEngine();
    EngineWorld engine;
    KitWorld kit(engine.StateMessageBytes());
    if (!engine.Connected() || !kit.Connected())
    {
        state.SkipWithError(engine.Connected() ? "the kit's clients did not connect in time" : "the engine's clients did not connect in time");
        return;
    }
    double engineSeconds = 0;
    double kitSeconds = 0;
    for (auto _ : state)
    {
        const double engineRound = TimeRound(engine);
        const double kitRound = engineRound < 0 ? -1 : TimeRound(kit);
        if (engineRound < 0 || kitRound < 0)
        {
            state.SkipWithError(engineRound < 0 ? "the engine's state updates did not all arrive in time"
                                                : "the kit's messages did not all arrive in time");
            return;
        }
        engineSeconds += engineRound;
        kitSeconds += kitRound;
        state.SetIterationTime(engineRound);
    }
    double updates = double(state.iterations()) * kSendsPerRound * kViews * kClients;
    state.counters["updates_per_second"] = engineSeconds > 0 ? updates / engineSeconds : 0;
    state.counters["kit_messages_per_second"] = kitSeconds > 0 ? updates / kitSeconds : 0;
    state.counters["ratio"] = kitSeconds > 0 ? engineSeconds / kitSeconds : 0;
}
} // namespace

BENCHMARK(BM_StateUpdatesVsKit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

ORVEX_GUARDED_BENCHMARK_MAIN()
