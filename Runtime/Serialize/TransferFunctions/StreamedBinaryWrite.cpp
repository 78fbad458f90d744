#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include "Runtime/Serialize/PersistentManager.h"

void BinaryWriteTransfer::TransferPPtr(int32_t& instanceID)
{
    int32_t fileID = instanceID;
    int32_t pathID = 0;
    if (NeedsInstanceIDRemapping())
    {
        LocalSerializedObjectIdentifier local;
        if (PersistentManager* manager = GetPersistentManagerPtr())
            local = manager->InstanceIDToFileAndPathID(instanceID);
        fileID = local.localSerializedFileIndex;
        pathID = local.localIdentifierInFile;
    }
    TransferBasicData(fileID);
    TransferBasicData(pathID);
}
