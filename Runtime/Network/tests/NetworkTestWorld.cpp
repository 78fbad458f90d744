/*
 * Runs several network managers in one test process by putting one at a time into the manager
 * slot. Making a side current also sets the name that the recorder component puts in front of its
 * notes, so messages from all sides land in one shared list and can still be told apart. A server
 * has to be started before a client joins, because the client connects to the port stored by the
 * server start. Frames are then stepped until a condition holds or real time runs out. Raw peers
 * work on the kit's own level and have no manager.
 */
#include "Runtime/Network/tests/NetworkTestWorld.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/MasterServerInterface.h"

ORVEX_REGISTER_TEST_CLASS(NetworkManager)
ORVEX_REGISTER_TEST_CLASS(NetworkView)
ORVEX_REGISTER_TEST_CLASS(MasterServerInterface)
ORVEX_REGISTER_TEST_CLASS(InputManager)
[[maybe_unused]] const int s_RecorderRegistration = AddTestClassRegistration(&RegisterClassWithCallbacks<NetworkMessageRecorder>);

IMPLEMENT_CLASS(NetworkMessageRecorder)

namespace
{
// The message is a template argument, so each instantiation is a plain function that already knows
// its message name. On side "server" an int argument of 2 gives "server:", the message name and
// then " 2"; data of another type leaves the number off.
template<const MessageIdentifier* Message>
void Note(Object* receiver, int messageID, MessageData& data)
{
    std::string note = NetworkMessageRecorder::CurrentSide() + ":" + Message->messageName;
    if (data.type == ClassID(int))
        note += " " + std::to_string(data.GetInt());
    NetworkMessageRecorder::Notes().push_back(note);
}
}

std::vector<std::string>& NetworkMessageRecorder::Notes()
{
    // Function-local, so it is built on first use and outlives each test. That is why SetUp has to
    // clear it.
    static std::vector<std::string> notes;
    return notes;
}

std::string& NetworkMessageRecorder::CurrentSide()
{
    static std::string side;
    return side;
}

void NetworkMessageRecorder::InitializeClass()
{
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnServerInitialized, &Note<&kOnServerInitialized>, ClassID(int));
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnPlayerConnected, &Note<&kOnPlayerConnected>, ClassID(int));
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnConnectedToServer, &Note<&kOnConnectedToServer>, 0);
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnPlayerDisconnected, &Note<&kOnPlayerDisconnected>, ClassID(int));
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnDisconnectedFromServer, &Note<&kOnDisconnectedFromServer>, ClassID(int));
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnFailedToConnect, &Note<&kOnFailedToConnect>, ClassID(int));
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnFailedToConnectToMasterServer,
                           &Note<&kOnFailedToConnectToMasterServer>, ClassID(int));
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnDisconnectedFromMasterServer,
                           &Note<&kOnDisconnectedFromMasterServer>, ClassID(int));
    RegisterMessageHandler(ClassID(NetworkMessageRecorder), kOnMasterServerEvent, &Note<&kOnMasterServerEvent>, ClassID(int));
}

void NetworkTest::SetUp()
{
    // The base fixture goes first because the listener object is made through it.
    GameObjectTest::SetUp();
    NetworkMessageRecorder::Notes().clear();
    GameObject& listener = NewGameObject("Listener");
    Component* recorder = static_cast<Component*>(
        Object::Produce(ClassID(NetworkMessageRecorder), 0, kMemBaseObject, kCreateObjectDefault));
    listener.AddComponentInternal(recorder);
}

// Each side disconnects while it holds the slot, so anything noted on the way carries its name.
// The base fixture then removes the game objects while the managers still exist, and only
// afterwards are the managers destroyed. Clearing the slot last keeps it from pointing at a
// destroyed manager.
void NetworkTest::TearDown()
{
    for (NetworkManager* side : m_Sides)
    {
        Use(*side);
        side->Disconnect(0, true);
    }
    GameObjectTest::TearDown();
    for (NetworkManager* side : m_Sides)
        DestroyOneObject(side);
    SetManagerByIndex(ManagerContext::kNetworkManager, nullptr);
}

// The fixture owns the new manager until TearDown destroys it. Both lists are filled before Use,
// which looks the name up by position in them, and the new side is still current on return.
NetworkManager& NetworkTest::NewSide(const std::string& name)
{
    NetworkManager* side =
        static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemDefault, kCreateObjectDefault));
    side->Reset();
    side->AwakeFromLoad(0);
    m_Sides.push_back(side);
    m_Names.push_back(name);
    Use(*side);
    return *side;
}

void NetworkTest::Use(NetworkManager& side)
{
    SetManagerByIndex(ManagerContext::kNetworkManager, &side);
    for (size_t i = 0; i < m_Sides.size(); ++i)
        if (m_Sides[i] == &side)
            NetworkMessageRecorder::CurrentSide() = m_Names[i];
}

// Game time advances once per frame, not once per side, so all sides update at the same time
// value. They run in creation order, which leaves the last one created in the slot afterwards.
void NetworkTest::Frame(double dt)
{
    AdvanceGameTime(dt);
    for (NetworkManager* side : m_Sides)
    {
        Use(*side);
        side->Update();
    }
    netkit::SleepMS(1);
}

// The limit counts real milliseconds, while each pass moves game time by the default step of
// Frame. The last check catches a condition met by the final frame, and with a limit of 0 it is
// the only check.
bool NetworkTest::FramesUntil(const std::function<bool()>& done, int limitMs)
{
    uint64_t end = netkit::GetTimeMS() + uint64_t(limitMs);
    while (netkit::GetTimeMS() < end)
    {
        if (done())
            return true;
        Frame();
    }
    return done();
}

NetworkManager& NetworkTest::StartServer(const std::string& name, int connections, const std::string& password)
{
    NetworkManager& server = NewSide(name);
    EXPECT_EQ(0, server.InitializeServer(connections, 0, "127.0.0.1"));
    server.GetPeer().SetIncomingPassword(password.c_str(), int(password.size()));
    m_Server = &server;
    // The server was started with 0, so the port it really got is read back here for JoinClient.
    m_ServerPort = server.GetOwnPort();
    return server;
}

// Needs an earlier StartServer, since m_ServerPort is 0 until then. The expectations do not stop
// the test: after a timeout the client is still returned, without having become a client.
NetworkManager& NetworkTest::JoinClient(const std::string& name, const std::string& password)
{
    NetworkManager& client = NewSide(name);
    client.GetPeer().Startup(2, 0, "127.0.0.1");
    EXPECT_EQ(0, client.ClientConnect("127.0.0.1", m_ServerPort, password));
    EXPECT_TRUE(FramesUntil([&] { return client.IsClient(); }));
    return client;
}

NetworkView& NetworkTest::NewView(NetworkManager& side, const std::string& name, const NetworkViewID& id, int synchronization)
{
    Use(side);
    // Made inactive so that the view is attached, reset and given its synchronization mode before
    // Activate runs. The view ID follows only after activation.
    GameObject& go = NewGameObject(name, false);
    NetworkView* view = static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
    go.AddComponentInternal(view);
    view->Reset();
    view->SetStateSynchronization(synchronization);
    go.Activate();
    view->SetViewID(id);
    return *view;
}

std::vector<std::string> NetworkTest::TakeNotes()
{
    std::vector<std::string> notes;
    // The swap empties the shared list, so a later Noted call sees only what was recorded after
    // this point.
    notes.swap(NetworkMessageRecorder::Notes());
    return notes;
}

// Compares the whole note, argument included, whereas Logged accepts its text anywhere inside a
// message.
bool NetworkTest::Noted(const std::string& note) const
{
    for (const std::string& n : NetworkMessageRecorder::Notes())
        if (n == note)
            return true;
    return false;
}

bool NetworkTest::Logged(const std::string& text) const
{
    for (const std::string& m : m_Log.Messages())
        if (m.find(text) != std::string::npos)
            return true;
    return false;
}

// The target is filled in only when both startup and connect succeed. What the other end answers
// has to be collected with Pump.
bool RawPeer::Connect(unsigned short port)
{
    if (!peer.Startup(2, 0, "127.0.0.1") || !peer.Connect("127.0.0.1", port, nullptr, 0, 4, 250))
        return false;
    target.SetBinaryAddress("127.0.0.1");
    target.port = port;
    return true;
}

bool RawPeer::Listen()
{
    // No target is set here; Pump takes it from the first incoming connection, and Send needs it.
    if (!peer.Startup(4, 0, "127.0.0.1"))
        return false;
    peer.SetMaximumIncomingConnections(4);
    return true;
}

void RawPeer::Pump()
{
    while (netkit::Packet* p = peer.Receive())
    {
        // The bytes are copied because the packet goes back to the peer below. A later incoming
        // connection replaces the target of an earlier one.
        received.emplace_back(p->data, p->data + p->length);
        if (p->data[0] == netkit::ID_NEW_INCOMING_CONNECTION)
            target = p->systemAddress;
        peer.DeallocatePacket(p);
    }
}

bool RawPeer::Send(const netkit::BitStream& stream)
{
    return peer.Send(stream, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, target, false);
}
