#pragma once
// Servers and clients of one process on the loopback address: each side is a network manager of
// its own with its own game objects; the side being updated is the one in the manager slot.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

enum
{
    ClassID_NetworkMessageRecorder = 212
};

// Hears the networking messages and notes "<side>:<message> <argument>".
class NetworkMessageRecorder : public Component
{
    REGISTER_DERIVED_CLASS(NetworkMessageRecorder, Component)
public:
    NetworkMessageRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    static std::vector<std::string>& Notes();
    static std::string& CurrentSide();
};

class NetworkTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    NetworkManager& NewSide(const std::string& name);
    void Use(NetworkManager& side);
    // One frame on every side, then a short sleep so that the loopback traffic moves.
    void Frame(double dt = 0.01);
    bool FramesUntil(const std::function<bool()>& done, int limitMs = 3000);

    NetworkManager& StartServer(const std::string& name = "server", int connections = 8, const std::string& password = "");
    // A client joined to the server (player records set up on both sides).
    NetworkManager& JoinClient(const std::string& name, const std::string& password = "");
    // A game object with a view observing its transform, made on the given side.
    NetworkView& NewView(NetworkManager& side, const std::string& name, const NetworkViewID& id,
                         int synchronization = NetworkView::kReliableDeltaCompressed);
    std::vector<std::string> TakeNotes();
    bool Noted(const std::string& note) const;
    bool Logged(const std::string& text) const;

    std::vector<NetworkManager*> m_Sides;
    std::vector<std::string> m_Names;
    NetworkManager* m_Server = nullptr;
    unsigned short m_ServerPort = 0;
};

// A bare kit peer that plays a hostile or odd system against a manager.
struct RawPeer
{
    netkit::Peer peer;
    netkit::SystemAddress target;
    std::vector<std::vector<uint8_t>> received;

    bool Connect(unsigned short port);
    bool Listen();
    void Pump();
    bool Send(const netkit::BitStream& stream);
};
