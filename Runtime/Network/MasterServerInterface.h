#pragma once
// The master-server client: registers a running server as a host in the master server's table
// and queries the hosts of a game type.

#include <string>
#include <vector>

#include "External/NetworkKit/NetworkKit.h"
#include "Runtime/BaseClasses/GameManager.h"

class MasterServerInterface : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MasterServerInterface, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(MasterServerInterface)
public:
    MasterServerInterface(MemLabelId label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void Update() override {}
    void Disconnect() override {}

    void UnregisterHost() {}
    void ProcessPacket(netkit::Packet& packet) {}
    const netkit::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const netkit::SystemAddress& address) { m_MasterServerAddress = address; }

private:
    netkit::SystemAddress m_MasterServerAddress{ 0, 23466 };
};

MasterServerInterface* GetMasterServerInterfacePtr();

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
