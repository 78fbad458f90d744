/*
 * Writes an object reference as two 32-bit values, file ID then path ID; without
 * kReadWriteFromSerializedFile the instance ID itself fills the first and the second is 0.
 */
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"

void BinaryWriteTransfer::TransferPPtr(int32_t& instanceID)
{
    int32_t fileID = instanceID;
    int32_t pathID = 0;
    if (NeedsInstanceIDRemapping())
    {
        LocalSerializedObjectIdentifier local;
        InstanceIDToPathID(instanceID, local);
        fileID = local.localSerializedFileIndex;
        pathID = local.localIdentifierInFile;
    }
    TransferBasicData(fileID);
    TransferBasicData(pathID);
}
