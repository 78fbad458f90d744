#include "Runtime/Network/MasterServerInterface.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

MasterServerInterface::MasterServerInterface(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

MasterServerInterface::~MasterServerInterface() {}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerIfExists(ManagerContext::kMasterServerInterface));
}

IMPLEMENT_CLASS(MasterServerInterface)
IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)
