// Feeds arbitrary messages to the facilitator, the connection tester and the relay proxy (from
// a registered server, a joined client and a stranger), and arbitrary datagrams and
// introductions to the NAT plug-ins.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "External/NetworkKit/NatPlugins.h"
#include "tools/netservices/NetServices.h"

using namespace netkit;

namespace
{
// Made once in LLVMFuzzerInitialize and reused for every input, so what one input leaves in a
// service or plug-in is still there for the next.
NatFacilitator* gFacilitator;
ConnectionTesterService* gTester;
RelayProxy* gProxy;
Peer* gGame;
NatPunchthroughClient* gPunch;
NatTypeDetectionClient* gType;

SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

// Goes in through Process, as Update does with an arrived message, but without a socket; the
// sender is whatever address the caller names.
void Deliver(NetService& service, const uint8_t* data, size_t size, const SystemAddress& from)
{
    Packet packet;
    packet.systemAddress = from;
    packet.length = uint32_t(size);
    packet.bitSize = packet.length * 8;
    // Packet wants a writable pointer, yet libFuzzer requires that the input stays unchanged, so a
    // handler may only read these bytes.
    packet.data = const_cast<uint8_t*>(data);
    service.Process(packet);
}

// A server and a client as the proxy knows them, made through its own messages.
void RegisterProxyUsers()
{
    BitStream init;
    init.WriteUInt8(136);
    init.WriteUInt32(1);
    Deliver(*gProxy, init.GetData(), init.GetNumberOfBytesUsed(), Loopback(2000));
    BitStream join;
    join.WriteUInt8(132);
    join.WriteUInt32(1);
    // The join names the address that the first message came from, which is why the registration
    // goes first.
    WriteSystemAddress(join, Loopback(2000));
    join.WriteBit(false);
    join.WriteBit(false);
    join.WriteUInt32(1);
    Deliver(*gProxy, join.GetData(), join.GetNumberOfBytesUsed(), Loopback(3000));
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFacilitator = new NatFacilitator;
    gTester = new ConnectionTesterService;
    gProxy = new RelayProxy;
    gFacilitator->Start(0, "127.0.0.1");
    // Port 0 lets the system pick, but the tester also needs the port after the picked one, which
    // may be taken; a retry can get another pair.
    for (int i = 0; i < 20 && !gTester->Start(0, "127.0.0.1"); i++)
    {
    }
    gProxy->Start(0, "127.0.0.1", "pass");
    gGame = new Peer;
    gGame->Startup(2, 0, "127.0.0.1");
    gPunch = new NatPunchthroughClient;
    gType = new NatTypeDetectionClient;
    // Case 6 names this same address as its sender. The facilitator above listens on a port the
    // system chose, so this need not be its port.
    gPunch->SetFacilitator(Loopback(50005));
    gGame->AttachPlugin(gPunch);
    gGame->AttachPlugin(gType);
    RegisterProxyUsers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint8_t selector = data[0];
    data++;
    size--;
    // The low three bits pick the target, and case 6 turns the upper five into a port: selector 46
    // gives 46 % 8 = 6 and 46 >> 3 = 5, so port 4005.
    switch (selector % 8)
    {
        case 0: Deliver(*gFacilitator, data, size, Loopback(4000)); break;
        case 1: Deliver(*gTester, data, size, Loopback(4000)); break;
        case 2: gTester->GetPeer().HandleRawDatagram(Loopback(4000), data, size); break;
        case 3: Deliver(*gProxy, data, size, Loopback(2000)); break;   // the registered server
        case 4: Deliver(*gProxy, data, size, Loopback(3000)); break;   // its client
        case 5: Deliver(*gProxy, data, size, Loopback(5000)); break;   // a stranger
        case 6:
        {
            Packet packet;
            packet.systemAddress = Loopback(50005);
            packet.length = uint32_t(size);
            packet.data = const_cast<uint8_t*>(data);
            gPunch->OnReceive(*gGame, packet);
            gPunch->OnRawDatagram(*gGame, Loopback(uint16_t(4000 + (selector >> 3))), data, size);
            gPunch->Update(*gGame);
            break;
        }
        case 7:
            gType->DetectNATType(Loopback(9));
            gType->OnRawDatagram(*gGame, Loopback(9), data, size);
            gType->Update(*gGame);
            break;
    }
    // Keep the proxy's two users; a fuzzed disconnection may have dropped them.
    if (gProxy->ServerCount() == 0 || gProxy->ClientCount() == 0)
        RegisterProxyUsers();
    // Empties the game peer's queue after each input, so that packets do not pile up over a long
    // run.
    while (Packet* p = gGame->Receive())
        gGame->DeallocatePacket(p);
    return 0;
}
